// The UTF-8 byte path: one table of kernels per tier (plain, AVX2,
// AVX-512) holding everything the tiers differ in. The program takes one
// table, chosen once at start-up (kernel_choice.h), and fetches a kernel
// from it once per block or line, never per character.
//
// Step 1 (decode) turns one line of a UTF-8 file into the work file's
// bytes for it, references decoded; step 3 (encode) turns one line of the
// work file back, every character outside the repertoire written as
// references. Both give the bytes of the 16-bit path (DecodeUtf8, one
// leading U+FEFF dropped, DecodeReferences or EncodeReferences, WriteUtf8)
// and refuse the same lines; fuzz_utf8_byte_path and the tests hold every
// tier to it. References are ASCII, so decoding needs no more than the
// bytes; encoding classifies each character against the repertoire.
//
// The output buffer, the one contract of every step of every tier:
// - the caller gives `out` a capacity of DecodeCapacity(line) bytes for
//   step 1 and EncodeCapacity(line) for step 3;
// - a step returns the end of what it wrote (null when it refuses the
//   line), and may also write past that end, but never at or past
//   out + capacity: the vector kernels store whole vectors where the
//   line has as many bytes left, which later writes cover or which lie
//   past what the line gives. Past the end it returns, the plain tier
//   writes nothing; AVX2 at most 63 bytes in step 1 (a 64-byte copy) and
//   none in step 3; AVX-512 at most 127 bytes in step 1 (a 128-byte copy)
//   and 8 in step 3 (a reference written as 16 bytes);
// - nothing is read before the line or at or past its end.
// utf8_kernels_test gives every tier exactly that capacity, under
// AddressSanitizer in the sanitizer build.
#pragma once

#include <cstddef>
#include <string_view>

namespace refkanji {

class SafeChars;

enum class KernelTier { kPlain, kAvx2, kAvx512 };

// Every tier, the slowest first.
inline constexpr KernelTier kKernelTiers[] = {KernelTier::kPlain, KernelTier::kAvx2,
                                              KernelTier::kAvx512};

// "plain", "avx2", "avx512": the names REFKANJI_KERNELS takes.
const char* TierName(KernelTier tier);

// At most this many bytes are written by step 3 for each byte of the
// line (a control character becomes "&#xHHHH;").
inline constexpr std::size_t kMaxEncodedBytesPerByte = 8;

inline std::size_t DecodeCapacity(std::string_view line) { return line.size(); }
inline std::size_t EncodeCapacity(std::string_view line) {
  return kMaxEncodedBytesPerByte * line.size();
}

// One step for one line (see above). Step 1 does not look at the
// repertoire.
using Utf8Step = char* (*)(std::string_view line, char* out, const SafeChars& safeChars);
// True when `bytes` are in the accepted UTF-8 form (IsUtf8Form);
// `lowSurrogate` then tells whether they hold the three-byte form of a low
// surrogate half.
using Utf8Check = bool (*)(std::string_view bytes, bool& lowSurrogate);
// True when a block of lines is known, from one fast pass over it, to be
// in the accepted form with no low surrogate half in three bytes.
using BlockCheck = bool (*)(std::string_view block);
// The first CR or LF in [p, end), or end.
using LineBreakFinder = const char* (*)(const char* p, const char* end);

struct Utf8Kernels {
  KernelTier tier;
  Utf8Step decode;  // step 1 for any line
  Utf8Step encode;  // step 3 for any line
  // The whole-block check; null where the tier has no fast one (each
  // line is then checked as it is converted, at no extra cost).
  BlockCheck knownPlainUtf8;
  // Both steps for a line of a block that knownPlainUtf8 passed, which
  // they do not check again.
  Utf8Step decodeChecked;
  Utf8Step encodeChecked;
  Utf8Check checkUtf8;
  LineBreakFinder findLineBreak;
};

// The table of a tier; null when this build has no kernels for it (the
// x86 ones on other processors and in the Windows builds). Whether the
// processor runs them is kernel_choice.h's to say.
const Utf8Kernels* BuiltUtf8Kernels(KernelTier tier);

}  // namespace refkanji
