// Writes a text file through one large buffer. Every line ends in CR LF.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace refkanji {

class TextWriter {
 public:
  // Creates `path` anew (empty: the standard output). `privateFile`: the
  // file is the program's own (see Platform::Create).
  TextWriter(Platform& platform, const ByteString& path, bool privateFile);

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
  // See FileHandle::ReplacesWhole.
  bool ReplacesWhole() const { return file_->ReplacesWhole(); }
  // See FileHandle::OriginalCopy.
  ByteString OriginalCopy() const { return file_->OriginalCopy(); }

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
