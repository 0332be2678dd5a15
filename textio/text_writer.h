// Writes a text file through one large buffer. Every line ends in CR LF.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace refkanji {

class TextWriter {
 public:
  // Writes to the file `open` gives (Platform::CreateWorkFile or
  // OpenWriteBack); `path` names it in failures (empty: the standard
  // output).
  TextWriter(Platform& platform, const ByteString& path,
             const std::function<std::unique_ptr<FileHandle>()>& open);

  // Capacity for `size` more bytes at the end of what is pending; the caller
  // writes there, then hands the end of what it wrote to Commit.
  char* Reserve(std::size_t size);
  void Commit(char* end);

  void Write(std::string_view bytes);
  // Writes what is pending, then `bytes` straight to the file: for large
  // blocks made elsewhere, which need no copy into the buffer.
  void WriteThrough(std::string_view bytes);
  void EndLine();
  // Writes what is pending and closes the file.
  void Close();

 private:
  void Flush();

  Platform& platform_;
  ByteString path_;  // for the failures' messages
  std::unique_ptr<FileHandle> file_;
  // A plain buffer rather than a string: growing costs no zero fill.
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace refkanji
