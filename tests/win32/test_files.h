// Files and folders for the Windows tests, through the ANSI calls that
// the program itself uses.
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
// Bytes as "82 A0 0D 0A", so that a failed comparison shows them plainly.
std::string Hex(std::string_view bytes);
// The names in a folder that begin with `prefix`.
std::string ListNames(const std::string& folder, const std::string& prefix);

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
  // Makes a subfolder (and its parents) and returns its path.
  std::string MakeFolder(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace refkanji::testing
