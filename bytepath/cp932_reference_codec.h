// The reference codec over bytes, for files in Windows' code page 932:
// the same result as the 16-bit path (the line read from the code page,
// DecodeReferences, WriteUtf8; or DecodeUtf8, dropping a leading U+FEFF,
// EncodeReferences, the code page written with a reference for each unit
// it cannot carry) without ever making 16-bit text. The code page is
// Windows' own table (codec/cp932_table.h), which differs from glibc's
// CP932 only in that it also reads bytes 80, A0 and FD..FF.
//
// References are ASCII, and no byte of them ("&", "#", ";", digits,
// blanks, signs) can be the second byte of a pair, so the references of
// a CP932 line are found in its bytes as in a UTF-8 line.
// fuzz_cp932_byte_path and cp932_reference_codec_test hold the two paths
// equal.
#pragma once

#include <cstddef>
#include <string_view>

namespace refkanji {

// At most this many bytes are written by DecodeReferencesCp932 for each
// byte of the line (a byte A1..DF becomes three bytes of UTF-8).
inline constexpr std::size_t kMaxDecodedBytesPerCp932Byte = 3;

// Step 1 for one line of a CP932 file: writes the work file's bytes for
// it at `out`, which has room for kMaxDecodedBytesPerCp932Byte *
// line.size() bytes, and returns their end; null when the line holds a
// sequence the code page does not define (a lead byte last in the line,
// or a pair the table leaves undefined).
char* DecodeReferencesCp932(std::string_view line, char* out);

// At most this many bytes are written by EncodeReferencesCp932 for each
// byte of the line (a control character becomes "&#xHHHH;").
inline constexpr std::size_t kMaxCp932EncodedBytesPerByte = 8;

// Step 3 for one line of the work file, back into a CP932 file: writes
// the line with every character outside SafeChars, and every member the
// code page cannot carry, as references at `out`, which has room for
// kMaxCp932EncodedBytesPerByte * line.size() bytes, and returns the end;
// null when the line is not in the accepted UTF-8 form.
char* EncodeReferencesCp932(std::string_view line, char* out);

// The same step for a line of bytes that KnownPlainUtf8 passed (on their
// own or in a block with other lines), which are not checked again.
char* EncodeReferencesCp932Checked(std::string_view line, char* out);

}  // namespace refkanji
