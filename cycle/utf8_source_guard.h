// A source read in the ANSI code page whose bytes are UTF-8 would come
// back mangled (日本 as 譌･譛ｬ, then written as references): it is
// refused before the editor starts, with a message that says how to
// open it.
#pragma once

#include <string_view>

#include "bytepath/utf8_detection.h"
#include "platform/platform.h"

namespace refkanji {

class TextReader;

class Utf8SourceGuard {
 public:
  // `watch`: the source is read in the ANSI code page (otherwise every
  // call does nothing). `refuse`: a source that is UTF-8 is refused; false
  // when the user chose the code page explicitly (-s).
  Utf8SourceGuard(Platform& platform, const ByteString& path, bool watch, bool refuse,
                  Utf8Check check);

  // Each line as it is read. Throws at once at a byte-order mark.
  void Line(std::string_view bytes);
  // After the last line: throws when the whole source was UTF-8.
  void End();
  // At a line that the code page does not define: reads the rest of
  // `source` while the answer is open, and throws when the source is
  // UTF-8, even when the code page was chosen explicitly; returns
  // otherwise, for the caller to report the line.
  void BadAnsiLine(TextReader& source);
  // The same where `source` is read in blocks of lines (ReadLines), each
  // block as read given to Line.
  void BadAnsiBlock(TextReader& source);

 private:
  [[noreturn]] void Refuse();

  Platform& platform_;
  const ByteString& path_;
  const bool watch_;
  const bool refuse_;
  Utf8Detector detector_;
};

}  // namespace refkanji
