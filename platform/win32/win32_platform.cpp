#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "messages/errors.h"
#include "messages/texts.h"
#include "platform/win32/handle_file.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/wide_text.h"

namespace refkanji::win32 {

namespace {

// The editor's command line goes through a buffer of this size, NUL
// included; CreateProcessA may write into it.
constexpr std::size_t kCommandLineBuffer = 512;

class Win32Process : public ProcessHandle {
 public:
  Win32Process(HANDLE process, ULONGLONG started) : process_(process), started_(started) {}
  ~Win32Process() override { CloseHandle(process_); }

  WaitResult Wait(unsigned milliseconds) override {
    const DWORD result = WaitForSingleObject(process_, milliseconds);
    if (result == WAIT_OBJECT_0) {
      end_.runMilliseconds = GetTickCount64() - started_;
      DWORD code = 0;
      if (!GetExitCodeProcess(process_, &code)) return WaitResult::Failed;
      end_.code = code;
      return WaitResult::Ended;
    }
    if (result & 0x80000000u) return WaitResult::Failed;  // WAIT_FAILED and kin
    return WaitResult::TimedOut;
  }

  ProcessEnd End() const override { return end_; }

 private:
  HANDLE process_;
  ULONGLONG started_;
  ProcessEnd end_;
};

// A variable's whole value through the wide call; empty when unset.
std::wstring WideVariable(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(std::max<std::size_t>(length, value.size() * 2));
  }
}

// Wide text in the ANSI code page, as the system's A calls give it.
ByteString AnsiFromWide(const std::wstring& text) {
  if (text.empty() || text.size() > INT_MAX / 4) return {};
  ByteString bytes(text.size() * 4, '\0');
  const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                         nullptr);
  bytes.resize(length > 0 ? length : 0);
  return bytes;
}

}  // namespace

std::size_t NextAnsiCharacter(std::string_view line, std::size_t pos) {
  if (pos >= line.size()) return pos + 1;
  // CharNextA reads up to the NUL; give it the character in a buffer of
  // its own, as the line need not end in one.
  const char bytes[3] = {line[pos], pos + 1 < line.size() ? line[pos + 1] : '\0', '\0'};
  return pos + static_cast<std::size_t>(CharNextA(bytes) - bytes);
}

Win32Platform::Win32Platform(std::string title)
    : title_(WideFromUtf8(title)), codePage_(GetACP()), maxCharBytes_(2) {
  CPINFO info;
  if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 0) maxCharBytes_ = info.MaxCharSize;
  if (codePage_ == CP_UTF8) maxCharBytes_ = 3;  // one UTF-16 unit, not one character
}

ProgramArguments Win32Platform::Arguments() {
  // The wide command line, as the ANSI one would lose a name's characters
  // that the code page lacks.
  return CommandLineText{PathBytesFromWide(GetCommandLineW()), &NextAnsiCharacter};
}

ByteString Win32Platform::ReadProfileString(const ByteString& fileName,
                                            const ByteString& section, const ByteString& key,
                                            const ByteString& fallback,
                                            std::size_t maxBytes) {
  if (maxBytes == 0) return {};
  std::vector<char> buffer(maxBytes);
  const DWORD length = GetPrivateProfileStringA(
      section.c_str(), key.c_str(), fallback.c_str(), buffer.data(),
      static_cast<DWORD>(std::min<std::size_t>(maxBytes, ULONG_MAX)), fileName.c_str());
  return ByteString(buffer.data(), std::min<std::size_t>(length, maxBytes - 1));
}

ByteString Win32Platform::TempDirectory() {
  std::vector<char> buffer(MAX_PATH + 1);
  ByteString value;
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableA("temp", buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};  // unset or empty
    if (length < buffer.size()) {
      value.assign(buffer.data(), length);
      break;
    }
    // Too small (the value may also grow between the calls).
    buffer.resize(std::max<std::size_t>(length + 1, buffer.size() * 2));
  }
  // Wine's A call counts a double-byte character as one byte and cuts the
  // value short; Windows' own A call converts the wide value to the code
  // page, which gives the same bytes here for any value.
  const bool ascii = std::all_of(value.begin(), value.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? value : AnsiFromWide(WideVariable(L"temp"));
}

LocalTime Win32Platform::Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth,  now.wDay,         now.wHour,
                   now.wMinute, now.wSecond, now.wMilliseconds};
}

std::unique_ptr<FileHandle> Win32Platform::OpenRead(const ByteString& path) {
  return OpenForReading(path);
}

std::unique_ptr<FileHandle> Win32Platform::OpenWorkFile(const ByteString& path) {
  return OpenOwnFile(path);
}

// The settings file alone, notepad.exe without it; an empty Program= is
// an empty command line.
EditorSources Win32Platform::EditorCommandSources() {
  EditorSources sources;
  sources.fallbacks = {"notepad.exe"};
  return sources;
}

// Windows editors need the byte-order mark to read UTF-8, and some
// launchers exit non-zero when they hand the file to a window already
// open.
EditorHabits Win32Platform::Habits() {
  return EditorHabits{.workFileByteOrderMark = true, .handOffsExitNonZero = true};
}

std::unique_ptr<FileHandle> Win32Platform::CreateWorkFile(const ByteString& path) {
  return win32::CreateWorkFile(path);
}

std::unique_ptr<WriteBackFile> Win32Platform::OpenWriteBack(const ByteString& path) {
  return win32::OpenWriteBack(path, TempDirectory());
}

bool Win32Platform::CreateExclusive(const ByteString& path) { return CreateNew(path); }

void Win32Platform::CheckWritable(const ByteString& path) {
  // The attributes the write-back refuses; Wine running as root would
  // let such a file be written, Windows does not.
  const DWORD attributes = GetFileAttributesW(WideFromPathBytes(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
    throw EInOutError(ERROR_ACCESS_DENIED);
}

void Win32Platform::Delete(const ByteString& path) {
  DeleteFileW(WideFromPathBytes(path).c_str());
}

FileIdentity Win32Platform::Identify(const ByteString& path) { return IdentifyFile(path); }

bool Win32Platform::AnsiToUtf16(std::string_view bytes, std::u16string& out) {
  out.clear();
  if (bytes.empty()) return true;
  if (bytes.size() > INT_MAX) throw ERangeError();
  // No code page gives more UTF-16 units than it has bytes, so one call
  // with room for that many does it.
  out.resize(bytes.size());
  const int length =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                          reinterpret_cast<wchar_t*>(out.data()), static_cast<int>(out.size()));
  if (length == 0) {
    const DWORD error = GetLastError();
    if (error == ERROR_NO_UNICODE_TRANSLATION) return false;
    throw EInOutError(error);
  }
  out.resize(length);
  return true;
}

bool Win32Platform::Utf16ToAnsi(std::u16string_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  if (text.size() > INT_MAX / maxCharBytes_) throw ERangeError();
  out.resize(text.size() * maxCharBytes_);
  const auto* units = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  int length;
  BOOL usedDefault = FALSE;
  if (codePage_ == CP_UTF8) {
    // A system set to UTF-8 has no default character; a lone surrogate is
    // what it cannot carry, and the flags of other code pages are refused.
    length = WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, units, size, out.data(),
                                 static_cast<int>(out.size()), nullptr, nullptr);
    if (length == 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION) return false;
  } else {
    // No best fit: a look-alike (5C for the yen sign) must not take a
    // character's place unnoticed.
    length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, size, out.data(),
                                 static_cast<int>(out.size()), nullptr, &usedDefault);
  }
  if (length == 0) throw EInOutError(GetLastError());
  if (usedDefault) return false;
  out.resize(length);
  return true;
}

std::unique_ptr<ProcessHandle> Win32Platform::StartProcess(const EditorCommand& command,
                                                           std::string& whyNot) {
  const ByteString commandLine = command.program + " \"" + command.workFile + "\"";
  if (commandLine.size() >= kCommandLineBuffer) throw ERangeError();
  char buffer[kCommandLineBuffer] = {};
  std::memcpy(buffer, commandLine.data(), commandLine.size());

  // The editor's first window at the top left corner, 640 by 480, shown
  // normally; everything else zero.
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwX = 0;
  startup.dwY = 0;
  startup.dwXSize = 640;
  startup.dwYSize = 480;
  startup.wShowWindow = SW_SHOWNORMAL;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESIZE | STARTF_USEPOSITION;
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  const ULONGLONG started = GetTickCount64();
  if (!CreateProcessA(nullptr, buffer, nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                      nullptr, nullptr, &startup, &process)) {
    whyNot = std::to_string(GetLastError());
    return nullptr;
  }
  CloseHandle(process.hThread);
  return std::make_unique<Win32Process>(process.hProcess, started);
}

void Win32Platform::DispatchMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Platform::ShowErrorBox(const std::string& text) {
  MessageBoxW(nullptr, WideFromUtf8(text).c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

void Win32Platform::ShowMessage(const std::string& text) {
  MessageBoxW(nullptr, WideFromUtf8(text).c_str(), title_.c_str(), MB_OK);
}

Answer Win32Platform::AskToContinue(const std::string& question) {
  // In front, as the editor that took the file over may cover the screen.
  const std::string text = question + texts::kHandOffBoxHint;
  switch (MessageBoxW(nullptr, WideFromUtf8(text).c_str(), title_.c_str(),
                      MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND)) {
    case IDOK:
      return Answer::Continue;
    case IDCANCEL:
      return Answer::Cancel;
    default:
      return Answer::Unasked;  // no box could be shown (no display)
  }
}

std::string Win32Platform::DisplayPath(const ByteString& path) {
  return Utf8FromWide(WideFromPathBytes(path));
}

}  // namespace refkanji::win32
