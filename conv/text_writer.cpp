/*
 * Collects bytes in one string and writes them to the file whenever at least 256 KiB have built
 * up; Close writes what remains and must come last.
 */
#include "conv/text_writer.h"

namespace refkanji {

namespace {
constexpr std::size_t kFlushAt = 256 * 1024;
}

TextWriter::TextWriter(Platform& platform, const ByteString& path, bool privateFile)
    : file_(platform.Create(path, privateFile)) {
  // The extra 4096 bytes let a short write that crosses the threshold fit without the string
  // growing.
  pending_.reserve(kFlushAt + 4096);
}

void TextWriter::Write(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= kFlushAt) Flush();
}

void TextWriter::EndLine() { Write("\r\n"); }

void TextWriter::Flush() {
  if (pending_.empty()) return;
  file_->Write(pending_.data(), pending_.size());
  pending_.clear();
}

void TextWriter::Close() {
  Flush();
  file_->Close();
}

}  // namespace refkanji
