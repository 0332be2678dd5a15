/*
 * Give the Windows tests their file helpers: conversions among UTF-8, UTF-16 and the ANSI code
 * page, whole-file reads and writes, folder listings, and a TempFolder that makes a new folder and
 * removes its tree when destroyed. Each ANSI-path overload converts the path with the ANSI code
 * page and calls its wide twin, so both kinds of name share one implementation through the wide
 * system calls. TempFolder keeps its path as ANSI bytes and converts it again on each wide call.
 */
#include "tests/win32/test_files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

namespace refkanji::testing {

namespace {

std::wstring Convert(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  // One output unit per input byte is always enough: a byte pair of code page 932 gives one unit,
  // and four UTF-8 bytes give two.
  std::wstring wide(bytes.size(), L'\0');
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  // A failed conversion returns 0, so the result is empty and never the zero-filled buffer.
  wide.resize(length > 0 ? length : 0);
  return wide;
}

// An ANSI path as the A calls would take it.
std::wstring FromAnsi(std::string_view path) { return Convert(CP_ACP, path); }

// Wide, so that names the code page lacks go too.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        // A read-only file refuses deletion, so its attributes are cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  // The folder goes last, once emptied; any failure along the way is passed over silently.
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::wstring Wide(std::string_view utf8) { return Convert(CP_UTF8, utf8); }

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  // Each UTF-16 unit needs at most 3 UTF-8 bytes, and a surrogate pair (two units) needs 4, so
  // three bytes per unit always suffice.
  std::string utf8(wide.size() * 3, '\0');
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         utf8.data(), static_cast<int>(utf8.size()), nullptr,
                                         nullptr);
  utf8.resize(length > 0 ? length : 0);
  return utf8;
}

std::string WindowsPath(std::string_view path) {
  // "/tmp/a" becomes "Z:\tmp\a"; a relative path gets no drive and only has its slashes turned.
  std::string windows = path.substr(0, 1) == "/" ? "Z:" : "";
  for (char c : path) windows += c == '/' ? '\\' : c;
  return windows;
}

// Through the system's calls: the C run-time would read a path's bytes in
// its own locale, not in the code page.
std::string ReadBytes(const std::string& path) { return ReadBytes(FromAnsi(path)); }

std::string ReadBytes(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + Utf8(path));
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  bool ok;
  // ReadFile returning success with got 0 marks the end of the file; ok tells that case apart from
  // a failed read.
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0)
    bytes.append(buffer, got);
  CloseHandle(file);
  if (!ok) throw std::runtime_error("cannot read " + Utf8(path));
  return bytes;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  WriteBytes(FromAnsi(path), bytes);
}

void WriteBytes(const std::wstring& path, std::string_view bytes) {
  // CREATE_ALWAYS cuts an existing file to nothing.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + Utf8(path));
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                            nullptr) &&
                  written == bytes.size();
  // The handle is closed before ok is checked, so it is closed even after a failed write.
  if (!CloseHandle(file) || !ok) throw std::runtime_error("cannot write " + Utf8(path));
}

bool Exists(const std::string& path) { return Exists(FromAnsi(path)); }

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string ListNames(const std::string& folder, const std::string& prefix) {
  std::string names;
  WIN32_FIND_DATAA entry;
  // An empty prefix lists every name; the names come in the order the system returns them,
  // unsorted.
  const HANDLE search = FindFirstFileA((folder + "\\" + prefix + "*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    if (!names.empty()) names += ' ';
    names += name;
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return names;
}

std::string ListNamesUtf8(const std::wstring& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
  return list;
}

TempFolder::TempFolder() {
  // The counter is shared by all folders of the process, and the process id keeps apart the
  // folders of test processes running at once.
  static std::atomic<int> counter{0};
  char temp[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof temp, temp);
  std::string base(temp, length);
  // GetTempPathA ends with a backslash; it is dropped so that joining with "\\" leaves one
  // separator.
  if (!base.empty() && base.back() == '\\') base.pop_back();
  for (;;) {
    path_ = base + "\\rktest" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(counter++);
    if (CreateDirectoryA(path_.c_str(), nullptr)) return;
    // A name already taken moves on to the next counter value; any other error throws.
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot make the folder " + path_);
  }
}

TempFolder::~TempFolder() { RemoveTree(FromAnsi(path_)); }

std::string TempFolder::operator/(std::string_view name) const {
  return path_ + "\\" + std::string(name);
}

std::wstring TempFolder::operator/(std::wstring_view name) const {
  return FromAnsi(path_) + L"\\" + std::wstring(name);
}

std::string TempFolder::MakeFolder(std::string_view name) const {
  const std::string path = *this / name;
  // By characters: a trail byte of the code page may be a backslash.
  for (const char* p = path.c_str() + path_.size() + 1;; p = CharNextA(p)) {
    if (*p == '\\' || *p == '\0')
      CreateDirectoryA(path.substr(0, p - path.c_str()).c_str(), nullptr);
    if (*p == '\0') break;
  }
  return path;
}

std::wstring TempFolder::MakeFolder(std::wstring_view name) const {
  const std::wstring path = *this / name;
  // The offset counts wide units of the base, which may differ from its byte count in the code
  // page.
  const std::size_t base = FromAnsi(path_).size() + 1;
  // When no backslash is left, end is npos and substr takes the whole path, which makes the last
  // folder before the loop ends.
  for (std::size_t end = path.find(L'\\', base);; end = path.find(L'\\', end + 1)) {
    CreateDirectoryW(path.substr(0, end).c_str(), nullptr);
    if (end == std::wstring::npos) break;
  }
  return path;
}

}  // namespace refkanji::testing
