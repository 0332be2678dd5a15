// The reference codec over UTF-8 bytes, for files in UTF-8: the same
// result as the 16-bit path (DecodeUtf8, dropping a leading U+FEFF,
// DecodeReferences or EncodeReferences, WriteUtf8) without ever making
// 16-bit text. References are ASCII, so decoding them needs no more than
// the bytes; encoding classifies each character against SafeChars.
//
// The 16-bit path stays the reference: the byte path must give the same
// bytes for every line, and refuse the same lines. fuzz_utf8_byte_path
// and utf8_reference_codec_test hold the two equal.
#pragma once

#include <cstddef>
#include <string_view>

namespace refkanji {

// Step 1 for one line of a UTF-8 file: writes the work file's bytes for
// it at `out`, which has room for line.size() bytes, and returns their
// end; null when the line is not in the accepted UTF-8 form.
char* DecodeReferencesUtf8(std::string_view line, char* out);

// At most this many bytes are written by EncodeReferencesUtf8 for each
// byte of the line (a control character becomes "&#xHHHH;").
inline constexpr std::size_t kMaxEncodedBytesPerByte = 8;

// Step 3 for one line of the work file, back into a UTF-8 file: writes
// the line with every character outside SafeChars as references at
// `out`, which has room for kMaxEncodedBytesPerByte * line.size()
// bytes, and returns the end; null when the line is not in the accepted
// UTF-8 form.
char* EncodeReferencesUtf8(std::string_view line, char* out);

// The same two steps for a line of bytes that KnownPlainUtf8 passed
// (on their own or in a block with other lines), which are not checked
// again.
char* DecodeReferencesUtf8Checked(std::string_view line, char* out);
char* EncodeReferencesUtf8Checked(std::string_view line, char* out);

}  // namespace refkanji
