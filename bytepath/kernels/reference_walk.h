// Step 1 of both byte paths on the vector tiers, once the references are
// read: each block of the line is listed and read by the tier's reader
// (avx2/reference_reading_avx2.h, avx512/reference_reading_avx512.h),
// then its references are written in order, each after the text before
// it, by the tier's writer of text. The walk is the same on every tier;
// it is inlined into each tier's kernel and compiled for it there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bytepath/kernels/reference_reading.h"
#include "bytepath/utf8_reference_steps.h"

namespace refkanji::reference_reading {

// Writes the character a reading stands for at `out`, in a line that
// ends at `end`. Four bytes are written where the line has four from the
// "&" at `a`: the output is no further into its capacity than the "&"
// into the line, and what lies past the character is written over later.
inline void PutReading(std::uint32_t utf8, std::uint32_t length, const Byte* a, const Byte* end,
                       char* out) {
  if (end - a >= 4) [[likely]]
    std::memcpy(out, &utf8, 4);
  else
    std::memcpy(out, &utf8, length);
}

// Calls visit(a, readings, k) for each reference listed in the blocks of the
// `size` bytes at `line` whose "&" at `a` lies past the text of the one
// before: the visit returns where the next may start, or null to stop,
// and then so does this. kReadBlock(block, rest, list, readings) lists
// and reads a block's references (the tier's ReadBlock); entry k of
// `readings` is the reference's.
template <auto kReadBlock, typename Visit>
[[gnu::always_inline]] inline bool ForEachReading(const Byte* line, std::size_t size, Visit visit) {
  alignas(64) std::uint32_t list[kListCapacity];
  Readings readings;
  const Byte* skip = line;  // no reference starts before this
  for (std::size_t from = 0; from < size; from += kBlockBytes) {
    // Offsets from the block, which fit the list's entries however long
    // the line.
    const Byte* const block = line + from;
    const unsigned n = kReadBlock(block, size - from, list, readings);
    for (unsigned k = 0; k < n; ++k) {
      const Byte* const a = block + list[k];
      if (a < skip) [[unlikely]]
        continue;  // inside the text of the one before
      skip = visit(a, readings, k);
      if (!skip) [[unlikely]]
        return false;
    }
  }
  return true;
}

// Step 1 of the UTF-8 byte path on a line without its byte order mark.
// kReadBlock as above; kCopyText(from, n, end, to) copies n bytes of text
// of a line that ends at `end`, and may write past them where the line
// has as many bytes left.
template <auto kReadBlock, auto kCopyText>
[[gnu::always_inline]] inline char* DecodeUtf8ByBlocks(std::string_view whole, char* out) {
  const auto* line = reinterpret_cast<const Byte*>(whole.data());
  const Byte* const end = line + whole.size();
  char* const lineStart = out;
  const Byte* q = line;  // the text not yet written starts here
  ForEachReading<kReadBlock>(line, whole.size(), [&](const Byte* a, const Readings& r, unsigned k) {
    kCopyText(q, static_cast<std::size_t>(a - q), end, out);
    out += a - q;
    if (r.length[k] == kRare) [[unlikely]] {
      char* written = out;
      q = reinterpret_cast<const Byte*>(DecodeReferenceAt(reinterpret_cast<const char*>(a),
                                                          reinterpret_cast<const char*>(end),
                                                          lineStart, written));
      out = written;
      return q;
    }
    // The character; or nothing, and the reference's text goes out with
    // the text behind it.
    PutReading(r.utf8[k], r.length[k], a, end, out);
    out += r.length[k];
    q = a + r.written[k];
    return a + r.consumed[k];
  });
  kCopyText(q, static_cast<std::size_t>(end - q), end, out);
  return out + (end - q);
}

// Step 1 of the CP932 byte path. kReadBlock as above; kConvertText(from,
// n, end, to) turns n bytes of text of a line that ends at `end` from the
// code page into UTF-8 and returns the end, or null where they end in a
// lead byte or hold an undefined pair.
template <auto kReadBlock, auto kConvertText>
[[gnu::always_inline]] inline char* DecodeCp932ByBlocks(std::string_view whole, char* out) {
  const auto* line = reinterpret_cast<const Byte*>(whole.data());
  const Byte* const end = line + whole.size();
  char* const lineStart = out;
  const Byte* q = line;  // the text not yet written starts here
  // "&" is never the second byte of a pair: each listed one that is not
  // inside the text of the one before starts a character.
  const bool converted = ForEachReading<kReadBlock>(
      line, whole.size(), [&](const Byte* a, const Readings& r, unsigned k) {
        std::uint32_t length = r.length[k];
        std::uint32_t c = 0;
        const Byte* after = a + r.consumed[k];
        if (length == kRare) [[unlikely]] {
          const Byte* plainUntil = a;
          if (const Byte* const read = ReadReference(a, end, plainUntil, c)) {
            after = read;
          } else {
            length = 0;
            after = plainUntil > a ? plainUntil : a + 1;
          }
        }
        // Not a reference: its text goes out with the text behind it.
        if (length == 0) return after;
        out = kConvertText(q, static_cast<std::size_t>(a - q), end, out);
        if (!out) return static_cast<const Byte*>(nullptr);
        if (length == kRare) {
          out = PutCharacter(c, lineStart, out);
        } else {
          PutReading(r.utf8[k], length, a, end, out);
          out += length;
        }
        q = after;
        return after;
      });
  if (!converted) return nullptr;
  return kConvertText(q, static_cast<std::size_t>(end - q), end, out);
}

}  // namespace refkanji::reference_reading
