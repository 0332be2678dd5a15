/*
 * Feeds the bytes of a source read in the ANSI code page to a UTF-8 detector and throws
 * EBadTextError, naming the file, when they look UTF-8. Line refuses at once at a byte-order mark,
 * End refuses once the whole source is read, and the BadAnsi methods read on until the detector
 * decides.
 */
#include "cycle/utf8_source_guard.h"

#include "messages/errors.h"
#include "messages/file_subject.h"
#include "messages/texts.h"
#include "textio/byte_block.h"
#include "textio/text_reader.h"

namespace refkanji {

Utf8SourceGuard::Utf8SourceGuard(Platform& platform, const ByteString& path, bool watch,
                                 bool refuse, Utf8Check check)
    : platform_(platform), path_(path), watch_(watch), refuse_(watch && refuse), detector_(check) {}

void Utf8SourceGuard::Line(std::string_view bytes) {
  if (!watch_) return;
  detector_.Take(bytes);
  if (refuse_ && detector_.StartsWithByteOrderMark()) Refuse();
}

void Utf8SourceGuard::End() {
  if (refuse_ && detector_.LooksUtf8()) Refuse();
}

void Utf8SourceGuard::BadAnsiLine(TextReader& source) {
  if (!watch_) return;
  std::string_view bytes;
  while (!detector_.Decided() && source.ReadLine(bytes)) detector_.Take(bytes);
  // refuse_ is not consulted here, so an explicitly chosen code page is refused as well.
  if (detector_.LooksUtf8()) Refuse();
}

void Utf8SourceGuard::BadAnsiBlock(TextReader& source) {
  if (!watch_) return;
  ByteBlock block;
  while (!detector_.Decided() && source.ReadLines(block, 64 * 1024)) detector_.Take(block.view());
  if (detector_.LooksUtf8()) Refuse();
}

void Utf8SourceGuard::Refuse() {
  EBadTextError failure(texts::kLooksUtf8);
  failure.SetSubject(FileSubject(platform_, path_, texts::kStandardInput));
  throw failure;
}

}  // namespace refkanji
