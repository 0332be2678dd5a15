/*
 * Implements the platform in memory: files are entries of the files map, and each counted
 * operation goes through Count, which throws EInOutError when its per-kind count reaches the one
 * set in failAt, so a test can fail, say, the third write. Write-back picks stream, in-place with
 * a saved copy, or a staged replacement through ChooseWriteBack, and the staged user's file
 * reaches the map only on Close. Touch bumps a per-path version that Identify reports as the
 * modification time. StartProcess runs the scripted editor at once and hands back a FakeProcess
 * whose waits move a fake clock or replay scripted results.
 */
#include "tests/fake_platform.h"

#include <algorithm>

#include "messages/errors.h"
#include "platform/in_place_writer.h"
#include "platform/replacing_writer.h"
#include "platform/stream_writer.h"

namespace refkanji::testing {

namespace {

// Profile keys match without regard to case; the cast to unsigned char keeps tolower defined for
// bytes above 7F.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads from a copy of the content taken when the file was opened, so later writes to the map
// don't show through.
class MemoryReader : public FileHandle {
 public:
  MemoryReader(FakePlatform& platform, ByteString path, std::string content)
      : platform_(platform), path_(std::move(path)), content_(std::move(content)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    platform_.Count(Operation::Read);
    // Each read gives at most readChunk bytes: with readChunk 7 and ten bytes left, reads return
    // 7, then 3, then 0 at the end. Count comes first, so a failing read throws before pos_ moves.
    const std::size_t n = std::min({size, platform_.readChunk, content_.size() - pos_});
    std::copy_n(content_.data() + pos_, n, buffer);
    pos_ += n;
    return n;
  }
  void Write(const char*, std::size_t) override { throw EInOutError(5); }
  // The path is recorded before Count, so a close that fails still appears in closed.
  void Close() override {
    platform_.closed.push_back(path_);
    platform_.Count(Operation::Close);
  }

 private:
  FakePlatform& platform_;
  ByteString path_;
  std::string content_;
  std::size_t pos_ = 0;
};

// A file's old content, for the write-back's comparison: a plain copy,
// not an operation of its own.
class OldContent : public FileHandle {
 public:
  explicit OldContent(std::string content) : content_(std::move(content)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, content_.size() - pos_);
    std::copy_n(content_.data() + pos_, n, buffer);
    pos_ += n;
    return n;
  }
  void Write(const char*, std::size_t) override { throw EInOutError(5); }
  void Close() override {}

 private:
  std::string content_;
  std::size_t pos_ = 0;
};

// The work file, written in place.
class MemoryWriter : public FileHandle {
 public:
  MemoryWriter(FakePlatform& platform, ByteString path)
      : platform_(platform), path_(std::move(path)) {}
  std::size_t Read(char*, std::size_t) override { throw EInOutError(5); }
  // Counted before appending, so a failing write leaves that chunk out of the map; CreateWorkFile
  // has already emptied the entry.
  void Write(const char* data, std::size_t size) override {
    platform_.Count(Operation::Write);
    platform_.files[path_].append(data, size);
  }
  void Close() override {
    platform_.closed.push_back(path_);
    platform_.Count(Operation::Close);
  }

 protected:
  FakePlatform& platform_;
  ByteString path_;
};

// The user's file: a staging copy that replaces the file only when Close
// succeeds (a ReplacingWriter's target).
class StagedFile : public MemoryWriter {
 public:
  using MemoryWriter::MemoryWriter;
  // Bytes gather in staged_ and the map keeps the old content meanwhile.
  void Write(const char* data, std::size_t size) override {
    platform_.Count(Operation::Write);
    staged_.append(data, size);
  }
  // If the counted close throws, the map is neither replaced nor touched, so the user's file stays
  // as it was.
  void Close() override {
    platform_.writeBackEvents.push_back("close");
    MemoryWriter::Close();
    platform_.files[path_] = staged_;
    platform_.Touch(path_);
  }

 private:
  std::string staged_;
};

// The user's file written in place (an InPlaceWriter's target), or a
// stream.
class InPlaceFile : public MemoryWriter {
 public:
  using MemoryWriter::MemoryWriter;
  void Close() override {
    platform_.writeBackEvents.push_back("close");
    MemoryWriter::Close();
  }
  // Truncates the user's file in the map and bumps its version, so Identify sees the change.
  void CutAt(std::size_t offset) {
    platform_.files[path_].resize(offset);
    platform_.Touch(path_);
  }
  void RemoveCopy(const ByteString& copy) { platform_.files.erase(copy); }
  // operator[] adds an empty list for a path the test never set.
  std::vector<std::string> NotKept() const { return platform_.notKept[path_]; }
};

class FakeProcess : public ProcessHandle {
 public:
  explicit FakeProcess(FakePlatform& platform) : platform_(platform) {}
  // A failing counted wait becomes WaitResult::Failed rather than an exception; a stop signal
  // comes next, then the fake clock, then the scripted results.
  WaitResult Wait(unsigned milliseconds) override {
    try {
      platform_.Count(Operation::Wait);
    } catch (const EInOutError&) {
      return WaitResult::Failed;
    }
    if (!platform_.stopSignal.empty()) throw EStopped(platform_.stopSignal);
    if (platform_.editorRunsFor) {
      // With editorRunsFor 2500 and 1000 ms waits, the clock goes 0 to 1000 and 1000 to 2000
      // (TimedOut), then the third wait sets it to 2500 and returns Ended.
      if (platform_.clock + milliseconds >= *platform_.editorRunsFor) {
        platform_.clock = *platform_.editorRunsFor;
        return WaitResult::Ended;
      }
      platform_.clock += milliseconds;
      return WaitResult::TimedOut;
    }
    if (platform_.waitResults.empty()) return platform_.waitResult;
    const WaitResult result = platform_.waitResults.front();
    // The front is dropped only while more than one remains: {TimedOut, Ended} gives TimedOut,
    // then Ended on every later wait.
    if (platform_.waitResults.size() > 1) platform_.waitResults.erase(platform_.waitResults.begin());
    return result;
  }
  // The scripted end, with the run time taken from editorRunsFor when that is set.
  ProcessEnd End() const override {
    ProcessEnd end = platform_.editorEnd;
    if (platform_.editorRunsFor) end.runMilliseconds = *platform_.editorRunsFor;
    // As Windows numbers a missing program.
    if (end.notFoundReason.empty()) end.notFoundReason = std::to_string(2);
    return end;
  }

 private:
  FakePlatform& platform_;
};

}  // namespace

// Counts are 1-based per kind and go up even on the failing call: failAt {Write, 3} fails only the
// third write, and later writes pass.
void FakePlatform::Count(Operation operation) {
  const int n = ++counts[operation];
  const auto it = failAt.find(operation);
  if (it != failAt.end() && it->second == n) throw EInOutError(failError);
}

ByteString FakePlatform::ReadProfileString(const ByteString&, const ByteString& section,
                                           const ByteString& key, const ByteString& fallback,
                                           std::size_t maxBytes) {
  startUp.push_back("settings");
  const auto it = profile.find(Lower(section + "/" + key));
  if (it == profile.end()) return fallback;
  // Cut to maxBytes - 1 bytes, leaving room for a terminator: maxBytes 4 and value "abcdef" give
  // "abc".
  return it->second.substr(0, maxBytes - 1);
}

std::unique_ptr<FileHandle> FakePlatform::OpenRead(const ByteString& path) {
  Count(Operation::Open);
  const auto it = files.find(path);
  // The open is counted before the lookup; a missing file fails with code 2.
  if (it == files.end()) throw EInOutError(2);
  return std::make_unique<MemoryReader>(*this, path, it->second);
}

std::unique_ptr<FileHandle> FakePlatform::OpenWorkFile(const ByteString& path) {
  // A foreign work file counts as an open and is then refused with its own exception.
  if (foreign.count(path)) {
    Count(Operation::Open);
    throw EForeignWorkFile("foreign " + path);
  }
  return OpenRead(path);
}

// The create is counted before the read-only check; the entry is emptied and its version bumped,
// so even an empty work file looks changed to Identify.
std::unique_ptr<FileHandle> FakePlatform::CreateWorkFile(const ByteString& path) {
  Count(Operation::Create);
  if (readOnly.count(path)) throw EInOutError(5);
  files[path].clear();
  Touch(path);
  return std::make_unique<MemoryWriter>(*this, path);
}

std::unique_ptr<WriteBackFile> FakePlatform::OpenWriteBack(const ByteString& path) {
  WriteBackFacts facts;
  // An empty path stands for standard output, and a path in inPlace has other names.
  facts.standardOutput = path.empty();
  facts.exists = files.count(path) != 0;
  facts.otherNames = inPlace.count(path) != 0;
  writeBackEvents.push_back("create");
  // The "create" event and the count come before the read-only refusal, so a refused open still
  // shows in both.
  Count(Operation::Create);
  if (readOnly.count(path)) throw EInOutError(5);
  const WriteBackChoice choice = ChooseWriteBack(facts);
  switch (choice.way) {
    case WriteBackWay::Stream:
      files[path].clear();
      return std::make_unique<StreamWriter>(choice, std::make_unique<InPlaceFile>(*this, path));
    case WriteBackWay::InPlaceWithCopy: {
      // The old content is copied first (a create of its own).
      Count(Operation::Create);
      // With tempDirectory "/tmp" and path "src.txt" the copy is "/tmp/original-of-src.txt".
      const ByteString copy = tempDirectory + "/original-of-" + path;
      files[copy] = files[path];
      return std::make_unique<InPlaceWriter<InPlaceFile>>(
          choice, copy, std::make_unique<OldContent>(files[path]), *this, path);
    }
    case WriteBackWay::Replace:
      break;
  }
  // A replaced file gets its old content for comparison only when it exists; a new one gets
  // nullptr.
  return std::make_unique<ReplacingWriter<StagedFile>>(
      choice, facts.exists ? std::make_unique<OldContent>(files[path]) : nullptr, *this, path);
}

bool FakePlatform::CreateExclusive(const ByteString& path) {
  startUp.push_back("reserve");
  Count(Operation::Create);
  // A taken name returns false; otherwise files[path] adds an empty entry that claims it.
  if (files.count(path)) return false;
  files[path];
  return true;
}

void FakePlatform::CheckWritable(const ByteString& path) {
  if (notWritable.count(path)) throw EInOutError(5);
}

void FakePlatform::Delete(const ByteString& path) {
  try {
    Count(Operation::Delete);
  } catch (const EInOutError&) {
    // The file then stays in the map.
    return;  // a failed deletion is not reported
  }
  files.erase(path);
}

FileIdentity FakePlatform::Identify(const ByteString& path) {
  FileIdentity identity;
  const auto it = files.find(path);
  // An absent file gives a default identity; a file never touched reports version 0.
  if (it == files.end()) return identity;
  identity.exists = true;
  identity.size = it->second.size();
  identity.modified = versions_[path];
  return identity;
}

bool FakePlatform::AnsiToUtf16(std::string_view bytes, std::u16string& out) {
  out.clear();
  for (unsigned char byte : bytes) {
    if (byte < 0x80) {
      out.push_back(byte);
      continue;
    }
    const auto extra = codePageExtras.find(byte);
    // Bytes from 80 up convert only when codePageExtras defines them; any other makes the whole
    // conversion fail.
    if (extra == codePageExtras.end()) return false;
    out.push_back(extra->second);
  }
  return true;
}

bool FakePlatform::Utf16ToAnsi(std::u16string_view text, std::string& out) {
  out.clear();
  for (char16_t unit : text) {
    // Extras are searched first by code unit; other units up to FF pass through as one byte, so
    // U+3042 with no extra makes the conversion fail.
    const auto extra = std::find_if(codePageExtras.begin(), codePageExtras.end(),
                                    [&](const auto& entry) { return entry.second == unit; });
    if (extra != codePageExtras.end()) {
      out.push_back(static_cast<char>(extra->first));
      continue;
    }
    if (unit > 0xFF) return false;
    out.push_back(static_cast<char>(unit));
  }
  return true;
}

std::unique_ptr<ProcessHandle> FakePlatform::StartProcess(const EditorCommand& command,
                                                          std::string& whyNot) {
  const ByteString commandLine = command.program + " \"" + command.workFile + "\"";
  if (commandLine.size() >= 512) throw ERangeError();
  // The command line is recorded before the start is counted, so a start that fails still shows in
  // commandLines.
  commandLines.push_back(commandLine);
  streamsCarriedText.push_back(command.streamsCarryText);
  try {
    Count(Operation::Start);
  } catch (const EInOutError& failure) {
    // A failing start is reported through whyNot with the error code and a null process, not by
    // throwing.
    whyNot = std::to_string(failure.Code());
    return nullptr;
  }
  if (startError != 0) {
    whyNot = std::to_string(startError);
    return nullptr;
  }
  // The scripted editor has already changed the work file by the time the caller gets the process
  // to wait on.
  editor(command.workFile);
  return std::make_unique<FakeProcess>(*this);
}

}  // namespace refkanji::testing
