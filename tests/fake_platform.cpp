#include "tests/fake_platform.h"

#include <algorithm>

#include "messages/errors.h"

namespace refkanji::testing {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class MemoryReader : public FileHandle {
 public:
  MemoryReader(FakePlatform& platform, std::string content)
      : platform_(platform), content_(std::move(content)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    platform_.Count(Operation::Read);
    const std::size_t n = std::min({size, platform_.readChunk, content_.size() - pos_});
    std::copy_n(content_.data() + pos_, n, buffer);
    pos_ += n;
    return n;
  }
  void Write(const char*, std::size_t) override { throw EInOutError(5); }
  void Close() override { platform_.Count(Operation::Close); }

 private:
  FakePlatform& platform_;
  std::string content_;
  std::size_t pos_ = 0;
};

// Writes in place (the work file, a user's file in `inPlace`), or, for
// the user's file, into a staging copy that replaces the file only when
// Close succeeds. `copy` names the kept copy of an in-place file's old
// content, removed when Close succeeds. A user's file written in place
// loses its old text only at the first write or at Close, as on the real
// systems; if it never does, the copy goes with the handle.
class MemoryWriter : public FileHandle {
 public:
  MemoryWriter(FakePlatform& platform, std::string& target, bool inPlace, ByteString copy = {})
      : platform_(platform), target_(target), inPlace_(inPlace), copy_(std::move(copy)) {}
  ~MemoryWriter() override {
    if (!truncated_ && !copy_.empty()) platform_.files.erase(copy_);
  }
  std::size_t Read(char*, std::size_t) override { throw EInOutError(5); }
  void Write(const char* data, std::size_t size) override {
    platform_.Count(Operation::Write);
    Truncate();
    (inPlace_ ? target_ : staged_).append(data, size);
  }
  void Close() override {
    if (!inPlace_) platform_.writeBackEvents.push_back("close");
    platform_.Count(Operation::Close);
    Truncate();
    if (!inPlace_) target_ = staged_;
    if (!copy_.empty()) platform_.files.erase(copy_);
    copy_.clear();
  }
  bool ReplacesWhole() const override { return !inPlace_; }
  ByteString OriginalCopy() const override { return copy_; }

 private:
  void Truncate() {
    if (inPlace_ && !truncated_) target_.clear();
    truncated_ = true;
  }

  FakePlatform& platform_;
  std::string& target_;
  bool inPlace_;
  bool truncated_ = false;
  std::string staged_;
  ByteString copy_;
};

class FakeProcess : public ProcessHandle {
 public:
  explicit FakeProcess(FakePlatform& platform) : platform_(platform) {}
  WaitResult Wait(unsigned) override {
    try {
      platform_.Count(Operation::Wait);
    } catch (const EInOutError&) {
      return WaitResult::Failed;
    }
    if (!platform_.stopSignal.empty()) throw EStopped(platform_.stopSignal);
    if (platform_.waitResults.empty()) return platform_.waitResult;
    const WaitResult result = platform_.waitResults.front();
    if (platform_.waitResults.size() > 1) platform_.waitResults.erase(platform_.waitResults.begin());
    return result;
  }
  ProcessEnd End() const override { return platform_.editorEnd; }

 private:
  FakePlatform& platform_;
};

}  // namespace

void FakePlatform::Count(Operation operation) {
  const int n = ++counts[operation];
  const auto it = failAt.find(operation);
  if (it != failAt.end() && it->second == n) throw EInOutError(failError);
}

ByteString FakePlatform::ReadProfileString(const ByteString&, const ByteString& section,
                                           const ByteString& key, const ByteString& fallback,
                                           std::size_t maxBytes) {
  const auto it = profile.find(Lower(section + "/" + key));
  if (it == profile.end()) return fallback;
  return it->second.substr(0, maxBytes - 1);
}

std::unique_ptr<FileHandle> FakePlatform::OpenRead(const ByteString& path) {
  Count(Operation::Open);
  const auto it = files.find(path);
  if (it == files.end()) throw EInOutError(2);
  return std::make_unique<MemoryReader>(*this, it->second);
}

std::unique_ptr<FileHandle> FakePlatform::OpenWorkFile(const ByteString& path) {
  if (foreign.count(path)) {
    Count(Operation::Open);
    throw EForeignWorkFile("foreign " + path);
  }
  return OpenRead(path);
}

std::unique_ptr<FileHandle> FakePlatform::Create(const ByteString& path, bool privateFile) {
  if (!privateFile) writeBackEvents.push_back("create");
  Count(Operation::Create);
  if (readOnly.count(path)) throw EInOutError(5);
  if (!privateFile && inPlace.count(path)) {
    // The old content is copied first (a create of its own), then cut.
    Count(Operation::Create);
    const ByteString copy = tempDirectory + "/original-of-" + path;
    files[copy] = files[path];
    ++versions_[path];
    return std::make_unique<MemoryWriter>(*this, files[path], true, copy);
  }
  std::string& target = files[path];
  if (privateFile) target.clear();
  ++versions_[path];
  return std::make_unique<MemoryWriter>(*this, target, privateFile);
}

bool FakePlatform::CreateExclusive(const ByteString& path) {
  Count(Operation::Create);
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
    return;  // a failed deletion is not reported
  }
  files.erase(path);
}

FileIdentity FakePlatform::Identify(const ByteString& path) {
  FileIdentity identity;
  const auto it = files.find(path);
  if (it == files.end()) return identity;
  identity.exists = true;
  identity.size = it->second.size();
  identity.modified = versions_[path];
  return identity;
}

bool FakePlatform::AnsiToUtf16(std::string_view bytes, std::u16string& out) {
  out.clear();
  for (unsigned char byte : bytes) {
    if (byte >= 0x80) return false;
    out.push_back(byte);
  }
  return true;
}

bool FakePlatform::Utf16ToAnsi(std::u16string_view text, std::string& out) {
  out.clear();
  for (char16_t unit : text) {
    if (unit > 0xFF) return false;
    out.push_back(static_cast<char>(unit));
  }
  return true;
}

std::unique_ptr<ProcessHandle> FakePlatform::StartProcess(const ByteString& commandLine,
                                                          const ByteString&,
                                                          const ByteString& workFile,
                                                          bool streamsCarryText,
                                                          unsigned long& error) {
  commandLines.push_back(commandLine);
  streamsCarriedText.push_back(streamsCarryText);
  try {
    Count(Operation::Start);
  } catch (const EInOutError& failure) {
    error = failure.Code();
    return nullptr;
  }
  if (startError != 0) {
    error = startError;
    return nullptr;
  }
  editor(workFile);
  return std::make_unique<FakeProcess>(*this);
}

}  // namespace refkanji::testing
