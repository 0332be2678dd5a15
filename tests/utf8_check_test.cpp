// Every tier's UTF-8 check against the UTF-8 reader, with each kind of
// sequence, good or bad, at each place around the edges of the 32- and
// 64-byte vectors of the vector tiers.
#include <gtest/gtest.h>

#include <string>

#include "codec/utf8_form.h"
#include "tests/kernel_tiers.h"

namespace refkanji {
namespace {

// Whether the bytes hold a low surrogate half in three bytes.
bool HasLowHalf(const std::string& bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) == 0xED && static_cast<unsigned char>(bytes[i + 1]) >= 0xB0)
      return true;
  return false;
}

class Utf8CheckTest : public testing::EveryTier {};

TEST_P(Utf8CheckTest, AcceptsWhatTheReaderAccepts) {
  const std::string sequences[] = {
      "a", "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",
      "\xED\xA0\xBD", "\xED\xB8\x80", "\xED\xA0\xBD\xED\xB8\x80", "\xEF\xBB\xBF",
      // Refused: overlong, beyond 10FFFF, stray or missing continuations.
      "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x80\x80\x80",
      "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\x80",
      "\xBF\xBF", "\xC3", "\xE3\x81", "\xF0\x9F\x98", "\xE3\x81" "a", "\xC3\xA9\xA9"};
  const std::string kana = "\xE3\x81\x82";
  for (const std::string& sequence : sequences) {
    for (int at = 0; at <= 70; ++at) {
      for (const int after : {0, 1, 3, 66}) {
        for (const bool kanaBefore : {false, true}) {
          std::string line;
          if (kanaBefore) {
            while (line.size() + 3 <= static_cast<std::size_t>(at)) line += kana;
          }
          line += std::string(at - line.size(), 'z') + sequence + std::string(after, 'z');
          const bool accepted = IsUtf8Form(line);
          bool lowSurrogate = !HasLowHalf(line);
          EXPECT_EQ(Kernels().checkUtf8(line, lowSurrogate), accepted) << " at " << at << ": " << line;
          if (accepted) {
            EXPECT_EQ(lowSurrogate, HasLowHalf(line)) << " at " << at << ": " << line;
          }
          // The whole-block check passes exactly the accepted lines
          // without a low half, where the tier has one.
          if (Kernels().knownPlainUtf8) {
            EXPECT_EQ(Kernels().knownPlainUtf8(line), accepted && !HasLowHalf(line)) << line;
          }
        }
      }
    }
  }
}

INSTANTIATE_FOR_EVERY_TIER(Utf8CheckTest);

}  // namespace
}  // namespace refkanji
