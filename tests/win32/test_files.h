// Files and folders for the Windows tests: through the ANSI calls, for
// paths the code page carries, or the wide calls, for any name (names
// with characters the code page lacks, such as U+9DD7 or U+20BB7).
#pragma once

#include <string>
#include <string_view>

namespace refkanji::testing {

// A path of the build tree (a Unix path when the tests run under Wine,
// whose drive Z: is the Unix root) as the program sees it.
std::string WindowsPath(std::string_view path);

std::string ReadBytes(const std::string& path);  // throws when unreadable
void WriteBytes(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);
std::string ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, std::string_view bytes);
bool Exists(const std::wstring& path);
// UTF-8 (the tests' way of writing any name) as UTF-16, and back.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
// Bytes as "82 A0 0D 0A", so that a failed comparison shows them plainly.
std::string Hex(std::string_view bytes);
// The names in a folder that begin with `prefix`.
std::string ListNames(const std::string& folder, const std::string& prefix);
// All names in a folder, in UTF-8, sorted.
std::string ListNamesUtf8(const std::wstring& folder);

// A new empty folder in the temporary directory, removed with all it
// holds when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the folder.
  std::string operator/(std::string_view name) const;
  std::wstring operator/(std::wstring_view name) const;
  // Makes a subfolder (and its parents) and returns its path.
  std::string MakeFolder(std::string_view name) const;
  std::wstring MakeFolder(std::wstring_view name) const;

 private:
  std::string path_;
};

}  // namespace refkanji::testing
