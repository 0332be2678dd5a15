// Writes a text file through one large buffer. Every line ends in CR LF.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace refkanji {

class TextWriter {
 public:
  // Creates `path` anew (empty: the standard output). `privateFile`: the
  // file is the program's own and must not be reached through a link.
  TextWriter(Platform& platform, const ByteString& path, bool privateFile);

  // The pending bytes; callers append a line's text here, then call
  // EndLine.
  std::string& Pending() { return pending_; }
  void Write(std::string_view bytes);
  void EndLine();
  // Writes what is pending and closes the file.
  void Close();

 private:
  void Flush();

  std::unique_ptr<FileHandle> file_;
  std::string pending_;
};

}  // namespace refkanji
