/*
 * Decides line by line whether a text is UTF-8, through a small state machine: a byte-order mark
 * on the first line settles it, an all-ASCII prefix is skipped, and the rest goes to the tier's
 * check; NotUtf8 and ByteOrderMark take no further lines.
 */
#include "bytepath/utf8_detection.h"

#include "bytepath/kernels/plain/byte_scan.h"

namespace refkanji {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

void Utf8Detector::Take(std::string_view line) {
  switch (state_) {
    case State::Empty:
      // Only the first line is looked at for the mark.
      if (line.starts_with(kByteOrderMark)) {
        state_ = State::ByteOrderMark;
        return;
      }
      state_ = State::AsciiSoFar;
      [[fallthrough]];
    case State::AsciiSoFar: {
      // ASCII first: the bytes after it start on a character boundary.
      const std::size_t ascii =
          AsciiPrefix(reinterpret_cast<const unsigned char*>(line.data()), line.size());
      if (ascii == line.size()) return;
      state_ = IsUtf8(line.substr(ascii)) ? State::MultiByteSoFar : State::NotUtf8;
      return;
    }
    case State::MultiByteSoFar:
      // One failing line makes NotUtf8 final.
      if (!IsUtf8(line)) state_ = State::NotUtf8;
      return;
    case State::NotUtf8:
    case State::ByteOrderMark:
      return;
  }
}

bool LooksLikeUtf8(std::string_view text) {
  Utf8Detector detector;
  detector.Take(text);
  return detector.LooksUtf8();
}

}  // namespace refkanji
