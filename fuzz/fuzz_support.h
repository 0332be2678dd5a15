// Shared helpers of the fuzz targets: a property check that stops the run
// with a readable line, the way raw fuzz bytes become 16-bit text, the
// repertoire changed for one input, and the kernel tiers to go over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <algorithm>
#include <vector>

#include "bytepath/kernel_choice.h"
#include "codec/repertoire_fill.h"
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

// The program's repertoire with `added` members and without `removed`
// ones: a set of one input's own.
inline SafeChars RepertoireWith(const std::vector<char16_t>& added,
                                const std::vector<char16_t>& removed = {}) {
  std::vector<char16_t> members(RepertoireFill().begin(), RepertoireFill().end());
  members.insert(members.end(), added.begin(), added.end());
  for (char16_t code : removed) std::erase(members, code);
  return SafeChars(members);
}

// The kernel tiers the processor runs, in order; for LLVMFuzzerInitialize,
// which tells on the standard error of each tier left out.
inline std::vector<const Utf8Kernels*> RunnableTiers(const char* target) {
  std::vector<const Utf8Kernels*> tiers;
  for (const KernelTier tier : kKernelTiers) {
    if (const Utf8Kernels* kernels = RunnableUtf8Kernels(tier))
      tiers.push_back(kernels);
    else
      std::fprintf(stderr, "%s: %s: %s, skipped\n", target, TierName(tier),
                   BuiltUtf8Kernels(tier) ? "this processor lacks the tier"
                                          : "this build has no such kernels");
  }
  return tiers;
}

}  // namespace refkanji::fuzz
