// The UTF-8 byte path against the 16-bit reference path: for every line,
// the same bytes out of step 1 (source -> work file) and step 3 (work
// file -> source), and the same lines refused. Also its kernels against
// their plain loops, and the byte check against the UTF-8 reader. Each
// kernel tier the processor runs (plain, AVX2, AVX-512) is held to the
// 16-bit path on its own; the others are named at the start.
//
// Input: one mode byte, then the line.
//   bit 0: the line is taken as 16-bit text (see UnitsFromBytes) and
//          written as UTF-8 first, so that well-formed lines with
//          surrogate halves, U+FEFF and references are common
//   bit 1: surrogate halves found in the line become members
//   bit 2: units at odd positions become members
//   bit 3: TAB becomes a member and 'q' does not (no printable-ASCII
//          shortcut for the encoder)
//   bits 4..7: n, and 9 * n mod 64 bytes of ASCII go before the line, so
//          that its characters meet the edges of the 16-, 32- and 64-byte
//          vectors of the kernels at many places
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bytepath/kernel_choice.h"
#include "bytepath/kernels/plain/byte_scan.h"
#include "codec/reference_codec.h"
#include "codec/safe_chars.h"
#include "codec/utf8_form.h"
#include "fuzz/fuzz_support.h"

namespace {

using refkanji::SafeChars;
using refkanji::Utf8Kernels;
using refkanji::Utf8Step;

// The 16-bit path of one line: DecodeUtf8, one leading U+FEFF dropped,
// the codec, WriteUtf8. Empty when the line is not UTF-8.
std::optional<std::string> SixteenBitPath(std::string_view line, bool decode,
                                          const SafeChars& safeChars) {
  std::u16string units;
  if (!refkanji::DecodeUtf8(line, units)) return std::nullopt;
  if (!units.empty() && units.front() == u'\uFEFF') units.erase(0, 1);
  units = decode ? refkanji::DecodeReferences(std::move(units))
                 : refkanji::EncodeReferences(std::move(units), safeChars);
  std::string out;
  refkanji::AppendUtf8(units, out);
  return out;
}

// One step into a buffer of exactly the capacity it asks for, so that
// the address sanitizer sees any byte written past it.
std::optional<std::string> BytePath(std::string_view line, Utf8Step step, bool decode,
                                    const SafeChars& safeChars) {
  const std::size_t capacity =
      decode ? refkanji::DecodeCapacity(line) : refkanji::EncodeCapacity(line);
  const auto buffer = std::make_unique<char[]>(std::max<std::size_t>(capacity, 1));
  char* const end = step(line, buffer.get(), safeChars);
  if (!end) return std::nullopt;
  FUZZ_CHECK(end >= buffer.get() && static_cast<std::size_t>(end - buffer.get()) <= capacity);
  return std::string(buffer.get(), end);
}

// Every tier the processor runs; the others are named at the start.
std::vector<const Utf8Kernels*> gTiers;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gTiers = refkanji::fuzz::RunnableTiers("fuzz_utf8_byte_path");
  return 0;
}

// PlainRun and PlainRunWords (16 bytes) or PlainRunShort (fewer) equal
// their plain loop, in the run's length and in where its sequences start.
template <refkanji::RunAscii kind>
void CheckPlainRun(const unsigned char* p, std::size_t n) {
  const auto window = static_cast<unsigned>(n < 16 ? n : 16);
  unsigned leads = 0, plainLeads = 0;
  const unsigned run = window == 16 ? refkanji::PlainRun<kind>(p, leads)
                                    : refkanji::PlainRunShort<kind>(p, window, leads);
  FUZZ_CHECK(run == refkanji::PlainRunPlain<kind>(p, window, plainLeads));
  FUZZ_CHECK(leads == plainLeads);
  if (window == 16) {
    FUZZ_CHECK(refkanji::PlainRunWords<kind>(p, leads) == run);
    FUZZ_CHECK(leads == plainLeads);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string line(raw);
  const std::u16string units = refkanji::fuzz::UnitsFromBytes(raw);
  if (mode & 1) {
    line.clear();
    refkanji::AppendUtf8(units, line);
  }
  line.insert(0, std::string((mode >> 4) * 9 % 64, 'z'));

  // The input's own repertoire: the program's, changed by the mode.
  std::vector<char16_t> added, removed;
  if (mode & 2)
    for (char16_t c : units)
      if (c >= 0xD800 && c <= 0xDFFF) added.push_back(c);
  if (mode & 4)
    for (std::size_t i = 1; i < units.size(); i += 2) added.push_back(units[i]);
  if (mode & 8) {
    added.push_back(u'\t');
    removed.push_back(u'q');
  }
  const SafeChars safeChars = refkanji::fuzz::RepertoireWith(added, removed);

  // The kernels equal their plain loops.
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    if (from > line.size()) break;
    const std::size_t n = line.size() - from;
    FUZZ_CHECK(refkanji::AsciiPrefix(bytes + from, n) ==
               refkanji::AsciiPrefixPlain(bytes + from, n));
    FUZZ_CHECK(refkanji::AsciiPrefix(bytes + from, n, '&') ==
               refkanji::AsciiPrefixPlain(bytes + from, n, '&'));
    FUZZ_CHECK(refkanji::AsciiPrefixWords(bytes + from, n) ==
               refkanji::AsciiPrefixPlain(bytes + from, n));
    FUZZ_CHECK(refkanji::AsciiPrefixWords(bytes + from, n, '&') ==
               refkanji::AsciiPrefixPlain(bytes + from, n, '&'));
    FUZZ_CHECK(refkanji::PrintablePrefixWords(bytes + from, n) ==
               refkanji::PrintablePrefixPlain(bytes + from, n));
    CheckPlainRun<refkanji::RunAscii::kButAmpersand>(bytes + from, n);
    CheckPlainRun<refkanji::RunAscii::kPrintable>(bytes + from, n);
  }

  // On every tier: the byte check accepts what the UTF-8 reader accepts,
  // and tells of a low surrogate half exactly when the reader finds one
  // in three bytes, from every start (the AVX2 check meets the sequences
  // at every place of its 32-byte vectors; with the bytes put before the
  // line, the AVX-512 one at many of its 64). Both steps give the same
  // bytes and refuse the same lines as the 16-bit path. The whole-block
  // check passes only what the steps accept, with no low half in three
  // bytes; a line it passes comes out of the steps without their own
  // check the same.
  const bool accepted = refkanji::IsUtf8Form(line);
  const std::optional<std::string> expected[2] = {SixteenBitPath(line, false, safeChars),
                                                  SixteenBitPath(line, true, safeChars)};
  FUZZ_CHECK(expected[1].has_value() == accepted);
  for (std::size_t from = 0; from <= line.size() && from < 33; ++from) {
    const std::string_view rest = std::string_view(line).substr(from);
    const bool restAccepted = from == 0 ? accepted : refkanji::IsUtf8Form(rest);
    bool model = false;
    for (std::size_t i = from; i + 1 < line.size(); ++i)
      model = model || (bytes[i] == 0xED && bytes[i + 1] >= 0xB0);
    for (const Utf8Kernels* k : gTiers) {
      bool lowSurrogate = true;
      FUZZ_CHECK(k->checkUtf8(rest, lowSurrogate) == restAccepted);
      if (restAccepted) FUZZ_CHECK(lowSurrogate == model);
    }
  }
  for (const Utf8Kernels* k : gTiers) {
    const bool passes = k->knownPlainUtf8 && k->knownPlainUtf8(line);
    if (passes) {
      bool lowSurrogate = true;
      FUZZ_CHECK(accepted && k->checkUtf8(line, lowSurrogate) && !lowSurrogate);
    }
    for (const bool decode : {true, false}) {
      const Utf8Step step = decode ? k->decode : k->encode;
      FUZZ_CHECK(BytePath(line, step, decode, safeChars) == expected[decode]);
      const Utf8Step checked = decode ? k->decodeChecked : k->encodeChecked;
      if (passes) FUZZ_CHECK(BytePath(line, checked, decode, safeChars) == expected[decode]);
    }
  }

  // Properties of the byte path by itself: step 1 never grows a line;
  // a line without "&#" passes step 1 unchanged but for a leading BOM and
  // joined surrogate halves; with the real repertoire, step 3's output is
  // all members, so step 3 leaves it as it is. (On the best tier, which
  // the program takes.)
  const Utf8Kernels& best = *gTiers.back();
  if (accepted) {
    const auto decoded = BytePath(line, best.decode, true, safeChars);
    FUZZ_CHECK(decoded->size() <= line.size());
    const bool plain = line.find("&#") == std::string::npos &&
                       line.find('\xED') == std::string::npos;
    if (plain) {
      const std::string_view rest =
          std::string_view(line).substr(line.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
      FUZZ_CHECK(*decoded == rest);
    }
    if ((mode & 14) == 0) {
      const auto encoded = BytePath(line, best.encode, false, safeChars);
      FUZZ_CHECK(BytePath(*encoded, best.encode, false, safeChars) == encoded);
    }
  }
  return 0;
}
