/*
 * Copies a name for display one UTF-8 sequence at a time. A well-formed character that is not a
 * control is kept as it is. A control character is escaped byte by byte. A byte that does not
 * start a well-formed sequence is escaped alone, and the scan starts again at the next byte.
 */
#include "platform/posix/display_text.h"

#include <cstdio>

#include "codec/utf8_form.h"

namespace refkanji::posix {

namespace {

// The length a UTF-8 sequence with this lead byte would have.
std::size_t SequenceLength(unsigned char lead) {
  // Continuation bytes 0x80..0xBF also get 2 here; they then fail the form check and are escaped
  // singly, e.g. a lone 0xA9 becomes \xA9.
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

bool IsControl(std::string_view character) {
  const auto first = static_cast<unsigned char>(character[0]);
  // The C1 controls U+0080..U+009F are encoded as C2 80 through C2 9F.
  if (character.size() == 1) return first < 0x20 || first == 0x7F;
  // U+0080..U+009F
  return first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
}

void AppendEscaped(unsigned char byte, std::string& out) {
  switch (byte) {
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
  }
  char escape[5];
  // Five bytes hold the backslash, the x, two hex digits and the terminating NUL.
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  out += escape;
}

}  // namespace

std::string EscapeControls(std::string_view name) {
  std::string out;
  std::size_t i = 0;
  while (i < name.size()) {
    // substr stops at the end of the name, so a sequence cut short there is shorter than its lead
    // byte asks for.
    const std::string_view character =
        name.substr(i, SequenceLength(static_cast<unsigned char>(name[i])));
    if (IsUtf8Form(character) && !IsControl(character)) {
      out += character;
      i += character.size();
    } else if (IsUtf8Form(character)) {
      for (char byte : character) AppendEscaped(static_cast<unsigned char>(byte), out);
      i += character.size();
    } else {
      AppendEscaped(static_cast<unsigned char>(name[i]), out);
      ++i;
    }
  }
  return out;
}

}  // namespace refkanji::posix
