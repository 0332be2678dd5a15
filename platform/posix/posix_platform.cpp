/*
 * Implements the program's Platform interface on POSIX, taking its settings from environment
 * variables when each one is needed and sending messages and questions to standard error and the
 * terminal. From OpenRead on, the source's path and its SourcePlace are held, and later
 * write-back, writability and identity calls on that same path go through the held place. Files
 * made by CreateExclusive stay open in created_ until CreateWorkFile writes into them or the
 * destructor closes them. Conversions go to an IconvCodePage, and kept-edit records are stored
 * under canonical source paths.
 */
#include "platform/posix/posix_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <utility>

#include "messages/texts.h"
#include "platform/posix/display_text.h"
#include "platform/posix/editor_process.h"
#include "platform/posix/fd_file.h"
#include "platform/posix/kept_edit_record.h"
#include "platform/posix/memory_prefault.h"
#include "platform/posix/profile_file.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal_question.h"
#include "platform/posix/write_access.h"
#include "platform/posix/temp_folder.h"

namespace refkanji::posix {

namespace {

// The variable's value; empty when it is unset.
ByteString Variable(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty both give an empty string, so callers treat an empty variable as unset.
  return value ? value : "";
}

ByteString CodePageName() {
  const ByteString name = Variable("REFKANJI_CODEPAGE");
  return name.empty() ? "CP932" : name;
}

// The local time of a moment given in seconds since the epoch.
LocalTime LocalTimeOf(std::time_t seconds, int millisecond) {
  // tzset makes localtime_r use the current TZ, which POSIX does not require localtime_r to read
  // by itself.
  tzset();
  std::tm local{};
  localtime_r(&seconds, &local);
  LocalTime time;
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hour = local.tm_hour;
  time.minute = local.tm_min;
  // tm_sec can reach 60 at a leap second; LocalTime gets 59 instead.
  time.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
  time.millisecond = millisecond;
  return time;
}

// Where the records of kept edits live.
ByteString RecordFolder() {
  return KeptEditFolder(Variable("XDG_STATE_HOME"), Variable("HOME"));
}

// Where a settings file named without a directory lives.
ByteString ConfigDirectory() {
  ByteString directory = Variable("XDG_CONFIG_HOME");
  // Only an empty or unset XDG_CONFIG_HOME falls back; with HOME unset as well, the folder becomes
  // "/.config".
  if (directory.empty()) directory = Variable("HOME") + "/.config";
  return directory;
}

// Whether PATH holds a program of this name that may be run, as
// execvp would find it.
bool OnPath(const char* name) {
  const ByteString path = Variable("PATH");
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(':', start);
    // For the last entry `end` is npos, and substr takes the rest. Example: "/bin::/usr/bin"
    // yields "/bin", "", then "/usr/bin".
    const ByteString folder = path.substr(start, end == ByteString::npos ? end : end - start);
    // An empty entry means the current folder, as execvp reads it.
    const ByteString program = (folder.empty() ? ByteString(".") : folder) + "/" + name;
    struct stat st;
    // Only a regular file the process may execute counts, so a folder named `editor` does not.
    if (::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(program.c_str(), X_OK) == 0)
      return true;
    if (end == ByteString::npos) return false;
    start = end + 1;
  }
}

void Tell(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", texts::kTitle, text.c_str());
  std::fflush(stderr);
}

}  // namespace

PosixPlatform::PosixPlatform(std::vector<ByteString> arguments, bool recoverKeptEdit)
    : arguments_(std::move(arguments)),
      recoverKeptEdit_(recoverKeptEdit),
      codePage_(CodePageName()) {}

PosixPlatform::~PosixPlatform() {
  // Closes the descriptors CreateExclusive made that CreateWorkFile never took; the files
  // themselves stay on disk.
  for (const auto& [path, fd] : created_) ::close(fd);
}

ProgramArguments PosixPlatform::Arguments() { return ArgumentList{arguments_}; }

ByteString PosixPlatform::ReadProfileString(const ByteString& fileName,
                                            const ByteString& section, const ByteString& key,
                                            const ByteString& fallback,
                                            std::size_t maxBytes) {
  const ByteString path =
      fileName.find('/') == ByteString::npos ? ConfigDirectory() + "/" + fileName : fileName;
  std::ifstream file(path, std::ios::binary);
  // A missing or unreadable file gives the fallback, just as a missing key does.
  if (!file) return fallback;
  std::ostringstream content;
  content << file.rdbuf();
  // An empty value names nothing: the fallback applies, as with git's
  // core.editor.
  const auto value = FindProfileValue(content.str(), section, key, maxBytes);
  return value && !value->empty() ? *value : fallback;
}

// As Debian's tools choose: the editor named for this program's run, the
// settings file, $VISUAL, $EDITOR, then the system's `editor` (the
// alternative Debian keeps) where it is on PATH, and vi. An empty
// Program= names none, as git's core.editor.
EditorSources PosixPlatform::EditorCommandSources() {
  EditorSources sources;
  sources.forThisRun = Variable("REFKANJI_EDITOR");
  sources.fallbacks = {Variable("VISUAL"), Variable("EDITOR")};
  // `editor` is listed only when PATH finds it, so that vi comes next where there is none.
  if (OnPath("editor")) sources.fallbacks.push_back("editor");
  sources.fallbacks.push_back("vi");
  sources.emptySettingNamesNone = true;
  return sources;
}

// Linux editors take UTF-8 without a byte-order mark (nano shows one as a
// character), and a status other than 0 is the user's abort (vim's :cq),
// as git, crontab and vipe take it.
EditorHabits PosixPlatform::Habits() {
  return EditorHabits{.workFileByteOrderMark = false, .handOffsExitNonZero = false};
}

ByteString PosixPlatform::TempDirectory() {
  ByteString directory = Variable("TMPDIR");
  if (directory.empty()) directory = "/tmp";
  // The folder is checked on every call; a TMPDIR that is set but empty counts as unset.
  CheckTempFolder(directory);
  return directory;
}

LocalTime PosixPlatform::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Nanoseconds become milliseconds by truncation: 999,999,999 ns gives 999.
  return LocalTimeOf(now.tv_sec, static_cast<int>(now.tv_nsec / 1000000));
}

std::unique_ptr<FileHandle> PosixPlatform::OpenRead(const ByteString& path) {
  // OpenSource fills sourcePlace_. HeldPlace later matches only this exact string, so another
  // spelling of the same file does not get the held place.
  sourcePath_ = path;
  return OpenSource(path, sourcePlace_);
}

const SourcePlace* PosixPlatform::HeldPlace(const ByteString& path) const {
  return sourcePlace_ && path == sourcePath_ ? &*sourcePlace_ : nullptr;
}

std::unique_ptr<FileHandle> PosixPlatform::OpenWorkFile(const ByteString& path) {
  return OpenOwnFile(path);
}

std::unique_ptr<FileHandle> PosixPlatform::CreateWorkFile(const ByteString& path) {
  const auto created = created_.find(path);
  // A path that CreateExclusive did not reserve is created afresh.
  if (created == created_.end()) return posix::CreateWorkFile(path);
  const int fd = created->second;
  // The entry leaves the map before the handover, so the destructor no longer closes this
  // descriptor.
  created_.erase(created);
  return WriteCreatedFile(fd, path);
}

std::unique_ptr<WriteBackFile> PosixPlatform::OpenWriteBack(const ByteString& path) {
  if (const SourcePlace* place = HeldPlace(path))
    return posix::OpenWriteBack(*place, TempDirectory());
  return posix::OpenWriteBack(path, TempDirectory());
}

bool PosixPlatform::CreateExclusive(const ByteString& path) {
  int fd = -1;
  if (!CreateExclusively(path, &fd)) return false;
  // A second CreateExclusive on the same path closes the earlier descriptor before keeping the new
  // one.
  if (const auto old = created_.find(path); old != created_.end()) ::close(old->second);
  created_[path] = fd;
  return true;
}

void PosixPlatform::CheckWritable(const ByteString& path) {
  if (const SourcePlace* place = HeldPlace(path)) return CheckWriteBack(*place);
  CheckWriteBack(path);
}

// Failures, such as a file that is already gone, are ignored.
void PosixPlatform::Delete(const ByteString& path) { ::unlink(path.c_str()); }

FileIdentity PosixPlatform::Identify(const ByteString& path) {
  if (const SourcePlace* place = HeldPlace(path)) return IdentifyFile(*place);
  return IdentifyFile(path);
}

bool PosixPlatform::AnsiToUtf16(std::string_view bytes, std::u16string& out) {
  return codePage_.ToUtf16(bytes, out);
}

bool PosixPlatform::Utf16ToAnsi(std::u16string_view text, std::string& out) {
  return codePage_.FromUtf16(text, out);
}

std::size_t PosixPlatform::Utf16ToAnsiPrefix(std::u16string_view text, std::string& out) {
  return codePage_.FromUtf16Prefix(text, out);
}

std::unique_ptr<ProcessHandle> PosixPlatform::StartProcess(const EditorCommand& command,
                                                           std::string& whyNot) {
  return StartEditor(command, whyNot);
}

// Returns the function itself, for the caller to run on its fresh blocks.
MemoryPrefault PosixPlatform::BlockMemoryPrefault() { return PrefaultMemory; }

// Brackets write-back: HoldStopSignals here and ReleaseStopSignals in WriteBackEnded, so each
// start needs its end.
void PosixPlatform::WriteBackStarts() { HoldStopSignals(); }

void PosixPlatform::WriteBackEnded() { ReleaseStopSignals(); }

void PosixPlatform::ShowErrorBox(const std::string& text) { Tell(text); }

void PosixPlatform::ShowMessage(const std::string& text) { Tell(text); }

Answer PosixPlatform::AskToContinue(const std::string& question) {
  return AskOnTerminal(question);
}

// A message about one thing names it first: "title: subject: text".
void PosixPlatform::ShowErrorBoxAbout(const std::string& subject, const std::string& text) {
  // With an empty subject, only "title: text" is written.
  Tell(subject.empty() ? text : subject + ": " + text);
}

void PosixPlatform::ShowMessageAbout(const std::string& subject, const std::string& text) {
  // Messages and errors look the same on standard error.
  ShowErrorBoxAbout(subject, text);
}

void PosixPlatform::RememberKeptEdit(const ByteString& source, const ByteString& workFile) {
  // Keyed by the canonical source path, so every spelling of the source finds the same record; the
  // work file is only made absolute, and the time is now in whole seconds.
  posix::RememberKeptEdit(RecordFolder(),
                          {CanonicalPath(source), AbsolutePath(workFile), std::time(nullptr)});
}

std::optional<KeptEdit> PosixPlatform::FindKeptEdit(const ByteString& source) {
  // The record's source line holds this same canonical form, which posix::FindKeptEdit compares
  // against.
  const auto record = posix::FindKeptEdit(RecordFolder(), CanonicalPath(source));
  if (!record) return std::nullopt;
  // Records keep whole seconds, so the millisecond is 0.
  return KeptEdit{record->workFile, LocalTimeOf(static_cast<std::time_t>(record->keptAt), 0)};
}

void PosixPlatform::ForgetKeptEdit(const ByteString& source) {
  posix::ForgetKeptEdit(RecordFolder(), CanonicalPath(source));
}

std::string PosixPlatform::DisplayPath(const ByteString& path) { return EscapeControls(path); }

}  // namespace refkanji::posix
