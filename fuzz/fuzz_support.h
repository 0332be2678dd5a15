// Shared helpers of the fuzz targets: a property check that stops the run
// with a readable line, the way raw fuzz bytes become 16-bit text, and the
// real SafeChars kept aside for targets that widen it for one input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "codec/safe_chars.h"

namespace refkanji::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\nproperty violated: %s\n  at %s:%d\n", what, file, line);
  std::abort();  // libFuzzer saves the input as a crash artifact
}

#define FUZZ_CHECK(condition)                                       \
  do {                                                              \
    if (!(condition)) ::refkanji::fuzz::Fail(#condition, __FILE__, __LINE__); \
  } while (0)

// Reads fuzz bytes as 16-bit text. Bytes below F0 stand for themselves,
// so ASCII syntax ("&#x41;") is cheap to reach; F0..FE pick from a few
// units that matter (kana, kanji, surrogate edges, BOM, noncharacters);
// FF takes the next two bytes as any unit, high byte first.
inline std::u16string UnitsFromBytes(std::string_view bytes) {
  static constexpr char16_t kPicked[15] = {
      0x3042, 0x6F22, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFEFF, 0xFFFF,
      0xFFFE, 0x00A0, 0x3000, 0xFF06, 0xFF03, 0x0100, 0xD83D};
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0xF0) {
      out.push_back(b);
    } else if (b < 0xFF) {
      out.push_back(kPicked[b - 0xF0]);
    } else if (i + 2 < bytes.size()) {
      out.push_back(static_cast<char16_t>(
          (static_cast<unsigned char>(bytes[i + 1]) << 8) |
          static_cast<unsigned char>(bytes[i + 2])));
      i += 2;
    } else {
      out.push_back(0xFF);
    }
  }
  return out;
}

inline bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

// SafeChars as InitializeConv fills it, kept by InitializeSafeChars.
inline std::uint32_t gRealSafeChars[kSafeCharWords];

// For LLVMFuzzerInitialize: the conversion unit's start-up, and a copy of
// the real SafeChars for RestoreSafeChars.
inline void InitializeSafeChars() {
  InitializeConv();
  std::memcpy(gRealSafeChars, SafeChars, sizeof gRealSafeChars);
}

// Undoes the previous input's changes to SafeChars.
inline void RestoreSafeChars() { std::memcpy(SafeChars, gRealSafeChars, sizeof gRealSafeChars); }

inline void RemoveSafeChar(char16_t code) {
  SafeChars[code >> 5] &= ~(std::uint32_t{1} << (code & 31));
}

}  // namespace refkanji::fuzz
