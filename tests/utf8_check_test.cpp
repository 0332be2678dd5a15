// Every build of the UTF-8 check against the UTF-8 reader, with each
// kind of sequence, good or bad, at each place around the edges of the
// 32- and 64-byte blocks of the vector builds.
#include "bytepath/utf8_check.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "codec/utf8_form.h"

namespace refkanji {
namespace {

using Check = bool (*)(std::string_view, bool&);

// Whether the bytes hold a low surrogate half in three bytes.
bool HasLowHalf(const std::string& bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) == 0xED && static_cast<unsigned char>(bytes[i + 1]) >= 0xB0)
      return true;
  return false;
}

TEST(Utf8CheckTest, EveryBuildAcceptsWhatTheReaderAccepts) {
  const std::string sequences[] = {
      "a", "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",
      "\xED\xA0\xBD", "\xED\xB8\x80", "\xED\xA0\xBD\xED\xB8\x80", "\xEF\xBB\xBF",
      // Refused: overlong, beyond 10FFFF, stray or missing continuations.
      "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x80\x80\x80",
      "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\x80",
      "\xBF\xBF", "\xC3", "\xE3\x81", "\xF0\x9F\x98", "\xE3\x81" "a", "\xC3\xA9\xA9"};
  std::vector<std::pair<const char*, Check>> builds = {{"chosen", CheckUtf8},
                                                       {"baseline", CheckUtf8Baseline}};
#if REFKANJI_AVX2_KERNELS
  if (HasAvx2Kernels()) builds.push_back({"avx2", CheckUtf8Avx2});
  if (HasAvx512Kernels()) builds.push_back({"avx512", CheckUtf8Avx512});
#endif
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
          for (const auto& [name, check] : builds) {
            bool lowSurrogate = !HasLowHalf(line);
            EXPECT_EQ(check(line, lowSurrogate), accepted) << name << " at " << at << ": " << line;
            if (accepted) {
              EXPECT_EQ(lowSurrogate, HasLowHalf(line)) << name << " at " << at << ": " << line;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace refkanji
