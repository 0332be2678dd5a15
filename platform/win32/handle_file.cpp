#include "platform/win32/handle_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>

#include "messages/errors.h"
#include "messages/texts.h"
#include "platform/in_place_writer.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/wide_text.h"
#include "platform/replacing_writer.h"
#include "platform/stream_writer.h"

namespace refkanji::win32 {

namespace {

// The file layer's own numbers for a missing standard stream, as on the
// other platforms.
constexpr unsigned long kNoStandardInput = 104;
constexpr unsigned long kNoStandardOutput = 105;

// ReadFile and WriteFile take a DWORD count; stay well below it.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

[[noreturn]] void Fail() { throw EInOutError(GetLastError()); }

bool IsHandle(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

class HandleFile : public FileHandle {
 public:
  HandleFile(HANDLE handle, bool owned, bool durable)
      : handle_(handle), owned_(owned), durable_(durable) {}
  ~HandleFile() override {
    if (owned_ && IsHandle(handle_)) CloseHandle(handle_);
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(std::min(size, kLargestTransfer)), &got,
                  nullptr)) {
      // A pipe whose writer has gone has simply ended.
      if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
      Fail();
    }
    return got;
  }

  void Write(const char* data, std::size_t size) override {
    while (size > 0) {
      DWORD put = 0;
      if (!WriteFile(handle_, data, static_cast<DWORD>(std::min(size, kLargestTransfer)), &put,
                     nullptr))
        Fail();
      if (put == 0) throw EInOutError(ERROR_WRITE_FAULT);
      data += put;
      size -= put;
    }
  }

  HANDLE Handle() const { return handle_; }

  // Closes the handle, ignoring any failure, as it is being given up.
  void Abandon() {
    if (owned_ && IsHandle(handle_)) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

  void Close() override {
    if (!owned_ || !IsHandle(handle_)) return;
    if (durable_ && !FlushFileBuffers(handle_)) Fail();
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) Fail();
  }

 private:
  HANDLE handle_;
  bool owned_;
  bool durable_;
};

// Where a file beside `path` goes: its folder and separator.
std::wstring FolderPrefix(const std::wstring& path) {
  const std::size_t last = path.find_last_of(L"\\/:");
  return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}

// The same file by its full name (Wine's ReplaceFile fails on a relative
// one); the name as given where there is none.
std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

// Windows takes the reserved names (con, nul, com1, aux.txt and their
// kin) as devices, and their full name shows it: \\.\CON. A device may
// wait for ever to be read, or fail oddly; it is no file to edit.
bool NamesADevice(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  return full.rfind(L"\\\\.\\", 0) == 0 &&
         full.find_first_of(L"\\/", 4) == std::wstring::npos;
}

HANDLE CreateInPlace(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail();
  return file;
}

// A short name of the program's own in `prefix` (a folder and its
// separator), a new one at each call.
std::wstring CandidateName(const std::wstring& prefix, const wchar_t* suffix) {
  static unsigned counter = 0;
  wchar_t unique[16];
  std::swprintf(unique, 16, L"%08lX",
                (GetCurrentProcessId() << 16) ^ GetTickCount() ^ (++counter * 0x9E37u));
  return prefix + L"~rk" + unique + suffix;
}

// A new file with a short name of its own in `prefix`; none when it
// cannot be made.
HANDLE CreateBeside(const std::wstring& prefix, std::wstring& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = CandidateName(prefix, L".tmp");
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// A name in `prefix` that no file has yet, for the system to create;
// empty when none is found.
std::wstring UnusedNameBeside(const std::wstring& prefix, const wchar_t* suffix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = CandidateName(prefix, suffix);
    if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND)
      return name;
  }
  return {};
}

}  // namespace

ReplaceFileCall& ReplaceFileFunction() {
  static ReplaceFileCall call = &ReplaceFileW;
  return call;
}

namespace {

// The new file beside the user's (a ReplacingWriter's target): it takes
// the old one's place (keeping its attributes and security) only once it
// is on the disk. Until then, and for good if anything fails before, the
// old file stays as it was.
class ReplacingFile : public FileHandle {
 public:
  // `newFile`: there is no file to replace, the new one simply takes its
  // name.
  ReplacingFile(HANDLE handle, std::wstring replacement, std::wstring target, bool newFile)
      : file_(handle, true, true),
        replacement_(std::move(replacement)),
        target_(std::move(target)),
        newFile_(newFile) {}
  ~ReplacingFile() override {
    if (!replacement_.empty()) {
      file_.Abandon();
      DeleteFileW(replacement_.c_str());
    }
  }

  std::size_t Read(char* buffer, std::size_t size) override { return file_.Read(buffer, size); }
  void Write(const char* data, std::size_t size) override { file_.Write(data, size); }

  void Close() override {
    file_.Close();
    const auto takeTheName = [&] {
      return MoveFileExW(replacement_.c_str(), target_.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    };
    if (newFile_) {
      if (!takeTheName()) Fail();
      replacement_.clear();
      return;
    }
    // With a backup name, a failure leaves the user's file under one name
    // or the other; without one, ReplaceFile may leave it under none
    // (ERROR_UNABLE_TO_MOVE_REPLACEMENT, 1176).
    const std::wstring backup = UnusedNameBeside(FolderPrefix(target_), L".bak");
    if (!ReplaceFileFunction()(target_.c_str(), replacement_.c_str(),
                               backup.empty() ? nullptr : backup.c_str(),
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
      const DWORD error = GetLastError();
      // Gone meanwhile: the new text simply takes its name.
      if (error == ERROR_FILE_NOT_FOUND && !Exists(backup) && takeTheName()) {
        replacement_.clear();
        return;
      }
      PutBackOrName(backup, error);
      throw EInOutError(error);
    }
    replacement_.clear();
    if (!backup.empty()) DeleteFileW(backup.c_str());
  }

 private:
  static bool Exists(const std::wstring& path) {
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  // After a failed replace that moved the user's file to `backup` and
  // stopped there (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, 1177): the file
  // goes back under its name; where it cannot, it stays under the backup
  // name, which the failure then names.
  void PutBackOrName(const std::wstring& backup, DWORD error) const {
    if (!Exists(backup)) return;
    if (!Exists(target_) &&
        MoveFileExW(backup.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH) != 0)
      return;
    EInOutError failure(error);
    failure.SetOriginalCopy(Utf8FromWide(backup));
    throw failure;
  }

  HandleFile file_;
  std::wstring replacement_;
  std::wstring target_;
  bool newFile_;
};

// The user's file, open for writing at its start, written in place by an
// InPlaceWriter.
class InPlaceTarget : public HandleFile {
 public:
  explicit InPlaceTarget(HANDLE handle) : HandleFile(handle, true, true) {}

  void CutAt(std::uint64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(Handle(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(Handle())) Fail();
  }
  static void RemoveCopy(const ByteString& copy) {
    DeleteFileW(WideFromPathBytes(copy).c_str());
  }
};

// The temp folder with its separator, as a prefix for a name in it.
std::wstring TempPrefix(const ByteString& directory) {
  const std::wstring folder = WideFromPathBytes(directory);
  if (folder.empty()) return FolderPrefix(FullPath(L"x"));
  const wchar_t last = folder.back();
  return last == L'\\' || last == L'/' || last == L':' ? folder : folder + L"\\";
}

// Copies the whole of `path` into a new file of the temp folder; returns
// its name. Throws, leaving nothing behind, when it cannot.
ByteString CopyToTempFolder(const std::wstring& path, const ByteString& tempDirectory) {
  // The file is open for writing here already: share that.
  const HANDLE source = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (source == INVALID_HANDLE_VALUE) Fail();
  HandleFile in(source, true, false);
  std::wstring name;
  const HANDLE copy = CreateBeside(TempPrefix(tempDirectory), name);
  if (copy == INVALID_HANDLE_VALUE) Fail();
  try {
    HandleFile out(copy, true, true);
    std::string buffer(64 * 1024, '\0');
    while (const std::size_t got = in.Read(buffer.data(), buffer.size())) out.Write(buffer.data(), got);
    out.Close();
  } catch (...) {
    DeleteFileW(name.c_str());
    throw;
  }
  return PathBytesFromWide(name);
}

// The user's file as it is, to compare the new text with; null where it
// cannot be read: the text is then written.
std::unique_ptr<FileHandle> OldContent(const std::wstring& path) {
  // It may be open for writing here already: share that.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : std::make_unique<HandleFile>(file, true, false);
}

// `file` is the user's file, open for writing at its start.
std::unique_ptr<WriteBackFile> WriteInPlace(WriteBackChoice choice, HANDLE file,
                                            const std::wstring& path,
                                            const ByteString& tempDirectory) {
  ByteString copy;
  try {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) Fail();
    if (size.QuadPart > 0) copy = CopyToTempFolder(path, tempDirectory);
  } catch (...) {
    CloseHandle(file);
    throw;
  }
  return std::make_unique<InPlaceWriter<InPlaceTarget>>(choice, copy, OldContent(path), file);
}

std::unique_ptr<FileHandle> StandardOutput() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsHandle(output)) throw EInOutError(kNoStandardOutput);
  return std::make_unique<HandleFile>(output, false, false);
}

}  // namespace

std::unique_ptr<FileHandle> OpenForReading(const ByteString& path) {
  if (path.empty()) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!IsHandle(input)) throw EInOutError(kNoStandardInput);
    // Filtering writes to the standard output: without one, fail now,
    // before the editor starts.
    if (!IsHandle(GetStdHandle(STD_OUTPUT_HANDLE))) throw EInOutError(kNoStandardOutput);
    return std::make_unique<HandleFile>(input, false, false);
  }
  // A device is refused as a folder is, before anything is read: some
  // cannot even be opened (con), others would be read for ever (com1).
  const std::wstring name = WideFromPathBytes(path);
  if (NamesADevice(name)) throw EInOutError(ERROR_ACCESS_DENIED);
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail();
  auto handle = std::make_unique<HandleFile>(file, true, false);
  // Whatever else is not a file on a disk (a pipe, a console): the same.
  if (GetFileType(file) != FILE_TYPE_DISK) throw EInOutError(ERROR_ACCESS_DENIED);
  return handle;
}

std::unique_ptr<FileHandle> OpenOwnFile(const ByteString& path) {
  // The link itself, if one has taken the work file's place, not what it
  // points to.
  const std::wstring name = WideFromPathBytes(path);
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail();
  auto handle = std::make_unique<HandleFile>(file, true, false);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) Fail();
  // The temp folder is the user's own on Windows, so no other user can
  // have put a file there; a link or a second name can still lead out.
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
      info.nNumberOfLinks != 1)
    throw EForeignWorkFile(texts::kForeignWorkFilePrefix + Utf8FromWide(name) +
                           texts::kForeignWorkFileSuffix);
  return handle;
}

std::unique_ptr<FileHandle> CreateWorkFile(const ByteString& path) {
  return std::make_unique<HandleFile>(CreateInPlace(WideFromPathBytes(path)), true, false);
}

std::unique_ptr<WriteBackFile> OpenWriteBack(const ByteString& path,
                                             const ByteString& tempDirectory) {
  WriteBackFacts facts;
  if (path.empty()) {
    facts.standardOutput = true;
    return std::make_unique<StreamWriter>(ChooseWriteBack(facts), StandardOutput());
  }
  const std::wstring name = WideFromPathBytes(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  HANDLE probe = INVALID_HANDLE_VALUE, beside = INVALID_HANDLE_VALUE;
  std::wstring target, replacement;
  const auto makeFileBeside = [&] {
    target = FullPath(name);
    beside = CreateBeside(FolderPrefix(target), replacement);
    return beside != INVALID_HANDLE_VALUE;
  };
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    facts.exists = false;
  } else {
    // Refuse what creating the file in place would refuse, before anything
    // is made: a read-only, hidden or system file, a folder, a file another
    // program holds without sharing writes.
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                      FILE_ATTRIBUTE_DIRECTORY))
      throw EInOutError(ERROR_ACCESS_DENIED);
    probe = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) Fail();
    // A file whose names cannot be counted is taken to have others.
    BY_HANDLE_FILE_INFORMATION info;
    facts.otherNames = !GetFileInformationByHandle(probe, &info) || info.nNumberOfLinks != 1;
    facts.keptLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.fileBesideMade = makeFileBeside;
    // ReplaceFile gives the new file the old one's attributes and security.
  }
  const WriteBackChoice choice = ChooseWriteBack(facts);
  switch (choice.way) {
    case WriteBackWay::InPlaceWithCopy:
      return WriteInPlace(choice, probe, name, tempDirectory);
    case WriteBackWay::Stream:  // no devices are written back here
    case WriteBackWay::Replace:
      break;
  }
  if (!facts.exists && !makeFileBeside()) Fail();
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  return std::make_unique<ReplacingWriter<ReplacingFile>>(
      choice, facts.exists ? OldContent(name) : nullptr, beside, replacement, target,
      !facts.exists);
}

bool CreateNew(const ByteString& path) {
  // CREATE_NEW fails on any existing name, a link included, so the file
  // made here is always a new one of our own.
  const HANDLE file = CreateFileW(WideFromPathBytes(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
    throw EInOutError(error);
  }
  if (!CloseHandle(file)) Fail();
  return true;
}

FileIdentity IdentifyFile(const ByteString& path) {
  FileIdentity identity;
  const std::wstring name = WideFromPathBytes(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) return identity;
  identity.exists = true;
  identity.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  identity.modified = static_cast<long long>(
      (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime);
  // The file index tells a file replaced by another of the same size and
  // time. Asking for no access needs no share with whoever has it open.
  const HANDLE file = CreateFileW(name.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info))
      identity.id = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                    info.nFileIndexLow;
    // The change time moves with any write, even one whose last-write time
    // was put back.
    FILE_BASIC_INFO basic;
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
      identity.changed = basic.ChangeTime.QuadPart;
    CloseHandle(file);
  }
  return identity;
}

}  // namespace refkanji::win32
