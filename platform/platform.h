// The one door from the portable program to the operating system.
// The portable folders call nothing else; each folder beside this header
// (posix/, win32/) implements it for one system, and tests put doubles
// behind it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/write_back.h"

namespace refkanji {

// Paths, the editor command and arguments: bytes in the system ANSI code
// page, exactly as the system's file and process calls take them. A
// system whose names may hold characters the code page lacks writes those
// in ASCII escapes of its own, which its file calls read back (Windows:
// platform/win32/wide_path.h); blanks, quotes and option texts stay
// themselves, so the portable code need not know.
using ByteString = std::string;

// Makes the pages of a run of fresh memory present in one call; what
// the run holds stays.
using MemoryPrefault = void (*)(char* at, std::size_t size);

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// A work file kept after a failed cycle, as the system remembers it for
// its source.
struct KeptEdit {
  ByteString workFile;
  LocalTime keptAt;
};

// An open file or standard stream. Every failure throws EInOutError.
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  // Returns the number of bytes read; 0 only at the end of the file.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  virtual void Write(const char* data, std::size_t size) = 0;
  virtual void Close() = 0;
};

// The user's file opened to be written back: which way it is written,
// and why, as platform/write_back.h chooses for every system.
class WriteBackFile : public FileHandle {
 public:
  explicit WriteBackFile(WriteBackChoice choice) : choice_(choice) {}
  WriteBackChoice Choice() const { return choice_; }
  // Written in place over a file that had content: the complete copy of
  // that content, in the temp folder, kept until Close succeeds (and for
  // good after a failure, once the file has been touched); empty otherwise.
  virtual ByteString OriginalCopy() const { return {}; }
  // After Close: true when the new text was the old one byte for byte, so
  // that the file was left as it was (no new file, no new time stamp).
  virtual bool LeftAsItWas() const { return false; }
  // After Close: what the file had that could not be kept ("setgid"), in
  // the words of the system's tools; empty when everything was kept.
  virtual std::vector<std::string> NotKept() const { return {}; }

 private:
  WriteBackChoice choice_;
};

enum class WaitResult {
  Ended,            // the process has ended, however it ended
  TimedOut,         // still running
  Failed,           // the wait itself failed
  ProgramNotFound,  // a shell ran the command and found no such program
};

// How an ended process ended.
struct ProcessEnd {
  bool bySignal = false;       // killed by the signal `code` (POSIX)
  unsigned long code = 0;      // its exit status or code, or the signal
  std::string signalName;      // "SIGSEGV"; empty unless bySignal
  unsigned long long runMilliseconds = 0;  // from its start to its end
  // After ProgramNotFound: why nothing ran, in the system's words.
  std::string notFoundReason;
};

// The editor to start for one cycle, as one value: each system builds
// from it what its process call takes.
struct EditorCommand {
  ByteString program;   // the command chosen (shell/editor_choice.h)
  ByteString workFile;  // given to it as its last argument
  // The program's standard input and output are the text (no file
  // argument), so the editor must not have them.
  bool streamsCarryText = false;
};

// Where the editor command may come from besides the settings file (see
// shell/editor_choice.h), in this system's order.
struct EditorSources {
  // Named for this run, before the settings file; empty when unset.
  ByteString forThisRun;
  // After the settings file, the first that is not empty.
  std::vector<ByteString> fallbacks;
  // Whether an empty value in the settings file names no editor (so the
  // fallbacks apply) rather than an empty command.
  bool emptySettingNamesNone = false;
};

// What this system's editors expect and do, which the cycle follows.
struct EditorHabits {
  // The work file starts with the UTF-8 byte-order mark: Windows editors
  // need it to read UTF-8; Linux ones show it as a character.
  bool workFileByteOrderMark = true;
  // Some launchers exit with a status other than 0 when they hand the file
  // to a window already open, so that a quick end asks whatever the
  // status (Windows). Elsewhere such a status is the user's abort.
  bool handOffsExitNonZero = true;
};

class ProcessHandle {
 public:
  virtual ~ProcessHandle() = default;
  // A system that can be told to stop while it waits (POSIX: SIGHUP,
  // SIGTERM) throws EStopped; the process is then left running.
  virtual WaitResult Wait(unsigned milliseconds) = 0;
  // How it ended, once Wait has returned Ended or ProgramNotFound.
  virtual ProcessEnd End() const = 0;
};

// The user's answer to a question that lets the cycle go on or not.
enum class Answer {
  Continue,
  Cancel,
  Unasked,  // there is no one to ask (no terminal, no display)
};

// A command line still to be split (Windows gives one string) ...
struct CommandLineText {
  ByteString text;
  // Offset of the character after the one at `pos`, so that a multi-byte
  // character counts as one; null steps one byte.
  std::size_t (*step)(std::string_view line, std::size_t pos) = nullptr;
};
// ... or arguments that the system already split, without the program's
// own name (POSIX gives argv).
struct ArgumentList {
  std::vector<ByteString> arguments;
};
using ProgramArguments = std::variant<CommandLineText, ArgumentList>;

// What a file looked like at one moment, to notice a change by another
// program. Equal identities mean "no change seen".
struct FileIdentity {
  bool exists = false;
  unsigned long long size = 0;
  long long modified = 0;  // in the system's finest unit
  long long changed = 0;   // status-change time, same unit; 0 where unknown
  unsigned long long id = 0;  // inode or file index; 0 where unknown
  bool operator==(const FileIdentity&) const = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- start-up inputs ---
  virtual ProgramArguments Arguments() = 0;
  // The value of `key` in `section` of the settings file `fileName`, at
  // most maxBytes - 1 bytes; `fallback` when the file, section or key is
  // missing.
  virtual ByteString ReadProfileString(const ByteString& fileName,
                                       const ByteString& section,
                                       const ByteString& key,
                                       const ByteString& fallback,
                                       std::size_t maxBytes) = 0;
  // Where the editor may come from besides the settings file.
  virtual EditorSources EditorCommandSources() = 0;
  virtual EditorHabits Habits() = 0;
  // The directory for the work file, unchanged (may be empty).
  virtual ByteString TempDirectory() = 0;
  virtual char PathSeparator() = 0;
  virtual LocalTime Now() = 0;

  // --- files; an empty path is the standard input or output ---
  // The standard input is opened only while the standard output is there
  // too, as filtering writes there: a process without either fails here,
  // before the editor starts.
  virtual std::unique_ptr<FileHandle> OpenRead(const ByteString& path) = 0;
  // Opens the work file to read it back, only if it is still the
  // program's own: reached without a link, a regular file of the user's
  // with no other name. Anything else throws EForeignWorkFile, and the
  // file is neither read nor touched.
  virtual std::unique_ptr<FileHandle> OpenWorkFile(const ByteString& path) = 0;
  // Creates the work file to write: the program's own file, created or
  // cut to zero length in place, readable by the user alone, never
  // reached through a link. A system that keeps what CreateExclusive
  // opened writes through that, and throws EForeignWorkFile when the name
  // no longer leads to it, writing nothing anywhere.
  virtual std::unique_ptr<FileHandle> CreateWorkFile(const ByteString& path) = 0;
  // Opens the user's file (empty: the standard output) to write it back,
  // the way platform/write_back.h chooses. Failing to open reports what
  // creating the file in place would (a read-only file: access denied).
  virtual std::unique_ptr<WriteBackFile> OpenWriteBack(const ByteString& path) = 0;
  // Creates an empty file only the user may read, never through a link.
  // Returns false when the name is taken; throws on any other failure.
  virtual bool CreateExclusive(const ByteString& path) = 0;
  // Throws what writing `path` back would (access denied) when it surely
  // cannot be written back, so that the user is told before editing.
  virtual void CheckWritable(const ByteString& path) = 0;
  // Removes the file; a failure is not reported.
  virtual void Delete(const ByteString& path) = 0;
  virtual FileIdentity Identify(const ByteString& path) = 0;

  // --- the system ANSI code page ---
  // False when the bytes hold a sequence the code page does not define.
  virtual bool AnsiToUtf16(std::string_view bytes, std::u16string& out) = 0;
  // False when a code unit has no exact counterpart in the code page
  // (a best-fit or default character would have been used).
  virtual bool Utf16ToAnsi(std::u16string_view text, std::string& out) = 0;
  // Converts the longest start of `text` that the code page carries
  // exactly (as Utf16ToAnsi decides) into `out`; returns how many code
  // units that is (text.size() for all). A system whose converter cannot
  // tell where it stopped may keep this unit-by-unit search.
  virtual std::size_t Utf16ToAnsiPrefix(std::u16string_view text, std::string& out) {
    out.clear();
    std::string one;
    std::size_t carried = 0;
    while (carried < text.size() && Utf16ToAnsi(text.substr(carried, 1), one)) {
      out += one;
      ++carried;
    }
    return carried;
  }

  // True when the ANSI code page is Windows' code page 932, whose table
  // the program has (codec/cp932_table.h): the cycle may then convert
  // without the calls above. False for any other code page.
  virtual bool AnsiIsCodePage932() { return false; }

  // --- the editor process ---
  // Starts the editor on the work file, as this system starts programs
  // (a system may refuse a command line too long for it: ERangeError). On
  // failure returns null with `whyNot` set to the reason in the system's
  // words (Windows: its error number, 2 for a missing program).
  virtual std::unique_ptr<ProcessHandle> StartProcess(const EditorCommand& command,
                                                      std::string& whyNot) = 0;
  // Handles the window messages waiting for this thread, if any.
  virtual void DispatchMessages() = 0;

  // How many threads may convert a file's lines side by side: 0 for one
  // per processor, 1 for the calling thread alone.
  virtual unsigned ConversionThreads() { return 0; }
  // A function that makes the pages of a block buffer present in one
  // call rather than by a page fault each, which a virtual machine may
  // take slowly (about 10 us a page here, some 800 pages a 64 MiB
  // cycle); null where nothing can be done.
  virtual MemoryPrefault BlockMemoryPrefault() { return nullptr; }

  // Around the write-back of the source file, from its creation until its
  // Close returned or failed: a system that can be told to stop holds
  // that back until the file is in place or abandoned.
  virtual void WriteBackStarts() {}
  virtual void WriteBackEnded() {}

  // --- edits kept after a failure, remembered by their source so that a
  // later run can find them (a system without a place for them remembers
  // nothing) ---
  // Remembers that `workFile` keeps an edit of `source`, in place of the
  // edit remembered before. A failure is not reported: the message that
  // names the work file has been shown all the same.
  virtual void RememberKeptEdit(const ByteString& /*source*/, const ByteString& /*workFile*/) {}
  // The edit remembered for `source`, whether or not its work file is
  // still there.
  virtual std::optional<KeptEdit> FindKeptEdit(const ByteString& /*source*/) {
    return std::nullopt;
  }
  // Forgets the edit remembered for `source`; a failure is not reported.
  virtual void ForgetKeptEdit(const ByteString& /*source*/) {}
  // The command line asks that the cycle start from the edit kept for its
  // source rather than from the source.
  virtual bool RecoverKeptEdit() { return false; }

  // --- the user ---
  // Both take UTF-8 text; the system shows it captioned with the title.
  virtual void ShowErrorBox(const std::string& text) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // Asks, in UTF-8, whether to go on (a box with OK and Cancel, or the
  // terminal); throws EStopped where the program is told to stop meanwhile.
  virtual Answer AskToContinue(const std::string& question) = 0;
  // A path as UTF-8, for a message.
  virtual std::string DisplayPath(const ByteString& path) = 0;
  // The same two for a failure about one thing (a file, the editor
  // command), `subject` as DisplayPath gives it. A system whose texts are
  // fixed shows the text alone.
  virtual void ShowErrorBoxAbout(const std::string& /*subject*/, const std::string& text) {
    ShowErrorBox(text);
  }
  virtual void ShowMessageAbout(const std::string& /*subject*/, const std::string& text) {
    ShowMessage(text);
  }
};

}  // namespace refkanji
