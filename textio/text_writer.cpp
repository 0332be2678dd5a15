/*
 * Collects output bytes in one heap buffer and writes them to the file once at least kFlushAt
 * bytes are pending, or at Close. Callers either Write a copy, or Reserve room, fill it and Commit
 * its end. Every write and the close run through NamingFile with the path, so failures name the
 * file.
 */
#include "textio/text_writer.h"

#include <cstring>

#include "messages/file_subject.h"
#include "messages/texts.h"

namespace refkanji {

namespace {
// The buffer holds twice this: after Commit, fewer than kFlushAt bytes are pending, so any Reserve
// of up to kFlushAt fits without flushing.
constexpr std::size_t kFlushAt = 256 * 1024;
}

TextWriter::TextWriter(Platform& platform, const ByteString& path,
                       const std::function<std::unique_ptr<FileHandle>()>& open)
    : platform_(platform),
      path_(path),
      file_(NamingFile(platform, path, texts::kStandardOutput, open)),
      buffer_(new char[kFlushAt * 2]),
      capacity_(kFlushAt * 2) {}

char* TextWriter::Reserve(std::size_t size) {
  if (size_ + size > capacity_) {
    Flush();
    // Flush has emptied the buffer, so replacing it loses nothing; the larger buffer is kept for
    // later lines.
    if (size > capacity_) {  // a line longer than the buffer
      buffer_.reset(new char[size]);
      capacity_ = size;
    }
  }
  return buffer_.get() + size_;
}

void TextWriter::Commit(char* end) {
  // The pending size is taken from `end`, which must lie within the room Reserve gave.
  size_ = static_cast<std::size_t>(end - buffer_.get());
  if (size_ >= kFlushAt) Flush();
}

void TextWriter::Write(std::string_view bytes) {
  char* at = Reserve(bytes.size());
  std::memcpy(at, bytes.data(), bytes.size());
  Commit(at + bytes.size());
}

void TextWriter::WriteThrough(std::string_view bytes) {
  Flush();
  // An empty block only flushes what is pending.
  if (bytes.empty()) return;
  NamingFile(platform_, path_, texts::kStandardOutput,
             [&] { file_->Write(bytes.data(), bytes.size()); });
}

void TextWriter::EndLine() { Write("\r\n"); }

void TextWriter::Flush() {
  if (size_ == 0) return;
  NamingFile(platform_, path_, texts::kStandardOutput,
             [&] { file_->Write(buffer_.get(), size_); });
  size_ = 0;
}

void TextWriter::Close() {
  Flush();
  NamingFile(platform_, path_, texts::kStandardOutput, [&] { file_->Close(); });
}

}  // namespace refkanji
