// The UTF-8 form of the program's files, as pure functions.
//
// Writing: every UTF-16 code unit by itself in one to three bytes, lone
// surrogate halves included, except that a high surrogate directly
// followed by a low one becomes the one four-byte sequence of the
// character, which is what every editor expects.
// Reading: the one- to three-byte forms (surrogate halves included) and
// the well-formed four-byte form, which gives a surrogate pair. Nothing
// else is accepted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace refkanji {

// At most this many bytes are written for each code unit.
inline constexpr std::size_t kMaxUtf8BytesPerUnit = 3;

// Writes the UTF-8 form of `text` at `out`, which has room for
// kMaxUtf8BytesPerUnit * text.size() bytes; returns the end.
char* WriteUtf8(std::u16string_view text, char* out);

// Appends the UTF-8 form of `text` to `out`.
void AppendUtf8(std::u16string_view text, std::string& out);

// True when DecodeUtf8 would accept `bytes`.
bool IsUtf8Form(std::string_view bytes);

// Replaces `out` by the code units of `bytes`. Returns false, leaving
// `out` unspecified, when `bytes` holds any other sequence.
bool DecodeUtf8(std::string_view bytes, std::u16string& out);

}  // namespace refkanji
