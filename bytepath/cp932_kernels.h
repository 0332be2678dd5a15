// The CP932 byte path, for files in Windows' code page 932: one table of
// kernels per tier, as for the UTF-8 byte path (utf8_kernels.h), fetched
// for the tier the program chose (kernel_choice.h). The AVX-512 tier has
// kernels of its own (kernels/avx512/cp932_avx512.h), and so has the
// AVX2 tier (kernels/avx2/cp932_avx2.h), with its own whole-block check
// of the work file.
//
// Step 1 (decode) turns one line of a CP932 file straight into the work
// file's UTF-8, references decoded; step 3 (encode) turns one line of the
// work file straight back into CP932, every character outside the
// repertoire and every member the code page cannot carry written as
// "&#xHHHH;". Both give the bytes of the 16-bit path (the line read from
// the code page, DecodeReferences, WriteUtf8; or DecodeUtf8, one leading
// U+FEFF dropped, EncodeReferences, the code page written with a
// reference for each unit it cannot carry) and refuse the same lines;
// fuzz_cp932_byte_path and the tests hold every tier to it. The code page
// is Windows' own table (codec/cp932_table.h), which reads bytes 80, A0
// and FD..FF that glibc's CP932 refuses.
//
// References are ASCII, and none of their bytes ("&", "#", ";", digits,
// blanks, signs) can be the second byte of a pair, so the references of
// a CP932 line are found in its bytes as in a UTF-8 line.
//
// The output buffer: as for the UTF-8 steps, with the capacities below;
// the plain kernels write nothing past the end they return, the AVX2
// step 1 at most 31 bytes (a 32-byte copy) and step 3 at most 8 (8 packed
// bytes stored whole), the AVX-512 step 1 at most 127 bytes (a short line
// dense in references is decoded by the UTF-8 step 1, whose 128-byte
// copies stay within the UTF-8 line's length, and that within the
// capacity).
#pragma once

#include <cstddef>
#include <string_view>

#include "bytepath/utf8_kernels.h"

namespace refkanji {

class SafeChars;

// At most this many bytes are written by step 1 for each byte of the
// line (a byte A1..DF becomes three bytes of UTF-8), and by step 3 (a
// control character becomes "&#xHHHH;").
inline constexpr std::size_t kMaxDecodedBytesPerCp932Byte = 3;
inline constexpr std::size_t kMaxCp932EncodedBytesPerByte = kMaxEncodedBytesPerByte;

inline std::size_t Cp932DecodeCapacity(std::string_view line) {
  return kMaxDecodedBytesPerCp932Byte * line.size();
}
inline std::size_t Cp932EncodeCapacity(std::string_view line) {
  return kMaxCp932EncodedBytesPerByte * line.size();
}

// One step for one line; null when the line is refused (step 1: a lead
// byte last in the line or a pair the table leaves undefined; step 3: a
// line not in the accepted UTF-8 form). Step 1 does not look at the
// repertoire.
using Cp932Step = char* (*)(std::string_view line, char* out, const SafeChars& safeChars);

struct Cp932Kernels {
  KernelTier tier;
  Cp932Step decode;  // step 1 for any line
  Cp932Step encode;  // step 3 for any line
  // The tier's whole-block check that the work file is in the accepted
  // UTF-8 form; null where the tier has no fast one.
  BlockCheck knownUtf8;
  // Step 3 for a line of a block that knownUtf8 passed, not checked again.
  Cp932Step encodeChecked;
};

// The table of a tier; null exactly where BuiltUtf8Kernels is null.
const Cp932Kernels* BuiltCp932Kernels(KernelTier tier);

}  // namespace refkanji
