// The kernel tables and the one choice of a tier; and the output-buffer
// contract of utf8_kernels.h, held on every tier with exactly the
// capacity it promises (in the sanitizer build, AddressSanitizer stops at
// the first byte written past it).
#include "bytepath/utf8_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bytepath/kernel_choice.h"
#include "codec/reference_codec.h"
#include "codec/safe_chars.h"
#include "codec/utf8_form.h"
#include "messages/texts.h"
#include "tests/kernel_tiers.h"

namespace refkanji {
namespace {

using enum KernelTier;

std::string Note(const std::string& forced, const char* why, KernelTier taken) {
  return texts::kKernelsVariable + forced + ": " + why + TierName(taken) +
         texts::kKernelTierTakenSuffix;
}

TEST(KernelChoiceTest, TakesTheBestTierOrTheOneAskedForWhereTheProcessorHasIt) {
  const std::vector<KernelTier> all = {kPlain, kAvx2, kAvx512};
  const std::vector<KernelTier> avx2 = {kPlain, kAvx2};
  const std::vector<KernelTier> plain = {kPlain};
  const struct {
    std::string forced;
    std::vector<KernelTier> runnable;
    KernelTier taken;
    std::string note;
  } cases[] = {
      {"", all, kAvx512, ""},
      {"", avx2, kAvx2, ""},
      {"", plain, kPlain, ""},
      {"", {}, kPlain, ""},
      {"plain", all, kPlain, ""},
      {"avx2", all, kAvx2, ""},
      {"avx512", all, kAvx512, ""},
      {"avx2", avx2, kAvx2, ""},
      {"avx512", avx2, kAvx2, Note("avx512", texts::kKernelTierUnavailable, kAvx2)},
      {"avx2", plain, kPlain, Note("avx2", texts::kKernelTierUnavailable, kPlain)},
      {"AVX2", all, kAvx512, Note("AVX2", texts::kKernelTierUnknown, kAvx512)},
      {"sse2", plain, kPlain, Note("sse2", texts::kKernelTierUnknown, kPlain)},
      {" plain", avx2, kAvx2, Note(" plain", texts::kKernelTierUnknown, kAvx2)},
  };
  for (const auto& c : cases) {
    std::string note = "left over";
    EXPECT_EQ(ChooseKernelTier(c.forced, c.runnable, note), c.taken) << c.forced;
    EXPECT_EQ(note, c.note) << c.forced;
  }
}

TEST(KernelChoiceTest, ThePlainTierIsBuiltAndRunsEverywhere) {
  ASSERT_NE(BuiltUtf8Kernels(kPlain), nullptr);
  EXPECT_EQ(RunnableUtf8Kernels(kPlain), BuiltUtf8Kernels(kPlain));
  EXPECT_EQ(BuiltUtf8Kernels(kPlain)->knownPlainUtf8, nullptr);  // no fast whole-block check
  // The processor's choice is its best runnable tier, with nothing to say.
  const KernelChoice choice = ChooseUtf8Kernels("");
  EXPECT_EQ(choice.note, "");
  for (const KernelTier tier : kKernelTiers) {
    const Utf8Kernels* const built = BuiltUtf8Kernels(tier);
    if (built) {
      EXPECT_EQ(built->tier, tier);
    }
    if (RunnableUtf8Kernels(tier)) {
      EXPECT_GE(choice.kernels->tier, tier);
      EXPECT_EQ(ChooseUtf8Kernels(TierName(tier)).kernels, built) << TierName(tier);
    }
  }
}

// Lines that make each kernel store as far as it may near the line's end:
// text whose last vector ends a reference, a control character or a
// character outside the repertoire, in lines of every length across a few
// vectors.
std::vector<std::string> LinesNearTheCapacity() {
  const std::string kana = "\xE3\x81\x82", outsider = "\xEF\xBD\xB1", smile = "\xF0\x9F\x98\x80";
  std::vector<std::string> lines;
  for (std::size_t n = 0; n <= 140; ++n) {
    const std::string pad(n, 'a');
    std::string kanaRun;
    while (kanaRun.size() + 3 <= n) kanaRun += kana;
    lines.insert(lines.end(),
                 {pad, pad + "&#65;", pad + "&#x1F600;", pad + "&", pad + "\t", pad + outsider,
                  pad + smile, std::string(n, '\t'), kanaRun, kanaRun + "&#12354;", kanaRun + "\x01",
                  "&#" + std::string(n, '0') + "65;", "&#65;" + pad});
  }
  return lines;
}

// The bytes past the end a step returns that a tier may write (see
// utf8_kernels.h), for step 1 and step 3.
struct PastTheEnd {
  std::size_t decode, encode;
};
PastTheEnd MostPastTheEnd(KernelTier tier) {
  switch (tier) {
    case kPlain: return {0, 0};
    case kAvx2: return {63, 0};
    case kAvx512: return {127, 8};
  }
  return {0, 0};
}

// Runs one step on a copy of the line in a buffer of its own size, into a
// buffer of exactly the promised capacity filled with `fill`. Returns the
// output and how far past its end the step wrote (a byte no longer
// `fill`).
struct Written {
  std::optional<std::string> output;
  std::size_t pastTheEnd = 0;
};
Written RunInExactCapacity(Utf8Step step, const std::string& line, bool decode, char fill) {
  const auto input = std::make_unique<char[]>(line.size());
  std::memcpy(input.get(), line.data(), line.size());
  const std::string_view in(input.get(), line.size());
  const std::size_t capacity = decode ? DecodeCapacity(in) : EncodeCapacity(in);
  const auto buffer = std::make_unique<char[]>(capacity);
  std::memset(buffer.get(), fill, capacity);
  char* const end = step(in, buffer.get(), InitializeConv());
  Written w;
  if (!end) return w;
  EXPECT_LE(static_cast<std::size_t>(end - buffer.get()), capacity);
  w.output = std::string(buffer.get(), end);
  for (char* p = end; p != buffer.get() + capacity; ++p)
    if (*p != fill) w.pastTheEnd = static_cast<std::size_t>(p - end) + 1;
  return w;
}

std::optional<std::string> SixteenBitPath(const std::string& line, bool decode) {
  std::u16string units;
  if (!DecodeUtf8(line, units)) return std::nullopt;
  if (!units.empty() && units.front() == u'\uFEFF') units.erase(0, 1);
  units = decode ? DecodeReferences(std::move(units))
                 : EncodeReferences(std::move(units), InitializeConv());
  std::string out;
  AppendUtf8(units, out);
  return out;
}

class CapacityTest : public testing::EveryTier {};

TEST_P(CapacityTest, EveryStepStaysWithinTheCapacityItAsksFor) {
  const Utf8Kernels& k = Kernels();
  const PastTheEnd most = MostPastTheEnd(k.tier);
  for (const std::string& line : LinesNearTheCapacity()) {
    const bool passes = k.knownPlainUtf8 && k.knownPlainUtf8(line);
    const struct {
      const char* name;
      Utf8Step step;
      bool decode;
      bool run;
    } steps[] = {{"decode", k.decode, true, true},
                 {"encode", k.encode, false, true},
                 {"decodeChecked", k.decodeChecked, true, passes},
                 {"encodeChecked", k.encodeChecked, false, passes}};
    for (const auto& s : steps) {
      if (!s.run) continue;
      // Two fills: a byte the step wrote cannot equal both.
      const Written zeros = RunInExactCapacity(s.step, line, s.decode, '\0');
      const Written ones = RunInExactCapacity(s.step, line, s.decode, '\xFF');
      EXPECT_EQ(zeros.output, SixteenBitPath(line, s.decode)) << s.name << ": " << line;
      EXPECT_EQ(ones.output, zeros.output) << s.name << ": " << line;
      const std::size_t past = std::max(zeros.pastTheEnd, ones.pastTheEnd);
      EXPECT_LE(past, s.decode ? most.decode : most.encode) << s.name << ": " << line;
    }
  }
}

INSTANTIATE_FOR_EVERY_TIER(CapacityTest);

}  // namespace
}  // namespace refkanji
