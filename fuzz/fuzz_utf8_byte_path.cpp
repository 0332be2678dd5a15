// The UTF-8 byte path against the 16-bit reference path: for every line,
// the same bytes out of step 1 (source -> work file) and step 3 (work
// file -> source), and the same lines refused. Also its kernels against
// their plain loops, and the byte check against the UTF-8 reader. Each
// build of the byte path (baseline, and AVX2 and AVX-512 where the
// processor has them) is held to the 16-bit path on its own.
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
//          blocks of the kernels at many places
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "bytepath/byte_scan.h"
#include "codec/reference_codec.h"
#include "codec/safe_chars.h"
#include "bytepath/utf8_byte_path_kernels.h"
#include "bytepath/utf8_check.h"
#include "codec/utf8_form.h"
#include "bytepath/utf8_reference_codec.h"
#include "fuzz/fuzz_support.h"

namespace {

// The 16-bit path of one line: DecodeUtf8, one leading U+FEFF dropped,
// the codec, WriteUtf8. Empty when the line is not UTF-8.
std::optional<std::string> SixteenBitPath(std::string_view line, bool decode) {
  std::u16string units;
  if (!refkanji::DecodeUtf8(line, units)) return std::nullopt;
  if (!units.empty() && units.front() == u'\uFEFF') units.erase(0, 1);
  units = decode ? refkanji::DecodeReferences(std::move(units))
                 : refkanji::EncodeReferences(std::move(units));
  std::string out;
  refkanji::AppendUtf8(units, out);
  return out;
}

using Step = char* (*)(std::string_view, char*);

// Which build of the byte path a call takes; kChecked, the one for lines
// a whole-block check passed.
enum class Build { kChosen, kBaseline, kAvx2, kAvx512, kChecked, kCheckedAvx2, kCheckedAvx512 };

Step StepOf(Build build, bool decode) {
  switch (build) {
    case Build::kChecked:
      return decode ? refkanji::DecodeReferencesUtf8Checked : refkanji::EncodeReferencesUtf8Checked;
    case Build::kBaseline:
      return decode ? refkanji::DecodeReferencesUtf8Baseline : refkanji::EncodeReferencesUtf8Baseline;
#if REFKANJI_AVX2_KERNELS
    case Build::kAvx2:
      return decode ? refkanji::DecodeReferencesUtf8Avx2 : refkanji::EncodeReferencesUtf8Avx2;
    case Build::kCheckedAvx2:
      return decode ? refkanji::DecodeReferencesUtf8CheckedAvx2
                    : refkanji::EncodeReferencesUtf8CheckedAvx2;
    case Build::kAvx512:
      return decode ? refkanji::DecodeReferencesUtf8Avx512 : refkanji::EncodeReferencesUtf8Avx512;
    case Build::kCheckedAvx512:
      return decode ? refkanji::DecodeReferencesUtf8CheckedAvx512
                    : refkanji::EncodeReferencesUtf8CheckedAvx512;
#else
    case Build::kAvx2:
    case Build::kCheckedAvx2:
    case Build::kAvx512:
    case Build::kCheckedAvx512:
#endif
    case Build::kChosen:
      break;
  }
  return decode ? refkanji::DecodeReferencesUtf8 : refkanji::EncodeReferencesUtf8;
}

// The byte path into a buffer of exactly the promised room, so that the
// address sanitizer sees any byte written past it.
std::optional<std::string> BytePath(std::string_view line, bool decode,
                                    Build build = Build::kChosen) {
  const std::size_t room = decode ? line.size() : refkanji::kMaxEncodedBytesPerByte * line.size();
  const auto buffer = std::make_unique<char[]>(std::max<std::size_t>(room, 1));
  char* const end = StepOf(build, decode)(line, buffer.get());
  if (!end) return std::nullopt;
  FUZZ_CHECK(end >= buffer.get() && static_cast<std::size_t>(end - buffer.get()) <= room);
  return std::string(buffer.get(), end);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  refkanji::fuzz::InitializeSafeChars();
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

  refkanji::fuzz::RestoreSafeChars();
  if (mode & 2)
    for (char16_t c : units)
      if (c >= 0xD800 && c <= 0xDFFF) refkanji::AddSafeChar(c);
  if (mode & 4)
    for (std::size_t i = 1; i < units.size(); i += 2) refkanji::AddSafeChar(units[i]);
  if (mode & 8) {
    refkanji::AddSafeChar(u'\t');
    refkanji::fuzz::RemoveSafeChar(u'q');
  }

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
    FUZZ_CHECK(refkanji::PrintablePrefix(bytes + from, n) ==
               refkanji::PrintablePrefixPlain(bytes + from, n));
    if (n >= 16)
      FUZZ_CHECK(refkanji::FiveThreeByteForms(bytes + from) ==
                 refkanji::FiveThreeByteFormsPlain(bytes + from));
    CheckPlainRun<refkanji::RunAscii::kButAmpersand>(bytes + from, n);
    CheckPlainRun<refkanji::RunAscii::kPrintable>(bytes + from, n);
  }

  // The byte check accepts what the UTF-8 reader accepts, and tells of a
  // low surrogate half exactly when the reader finds one in three bytes;
  // in each of its builds, and from every start (the AVX2 check meets
  // the sequences at every place of its 32-byte blocks; with the bytes put
  // before the line, the AVX-512 one at many of its 64).
  const bool accepted = refkanji::IsUtf8Form(line);
  const bool avx2 = refkanji::HasAvx2Kernels();
  const bool avx512 = refkanji::HasAvx512Kernels();
  for (std::size_t from = 0; from <= line.size() && from < 33; ++from) {
    const std::string_view rest = std::string_view(line).substr(from);
    const bool restAccepted = from == 0 ? accepted : refkanji::IsUtf8Form(rest);
    bool model = false;
    for (std::size_t i = from; i + 1 < line.size(); ++i)
      model = model || (bytes[i] == 0xED && bytes[i + 1] >= 0xB0);
    bool lowSurrogate = true;
    FUZZ_CHECK(refkanji::CheckUtf8(rest, lowSurrogate) == restAccepted);
    if (restAccepted) FUZZ_CHECK(lowSurrogate == model);
    lowSurrogate = true;
    FUZZ_CHECK(refkanji::CheckUtf8Baseline(rest, lowSurrogate) == restAccepted);
    if (restAccepted) FUZZ_CHECK(lowSurrogate == model);
#if REFKANJI_AVX2_KERNELS
    if (avx2) {
      lowSurrogate = true;
      FUZZ_CHECK(refkanji::CheckUtf8Avx2(rest, lowSurrogate) == restAccepted);
      if (restAccepted) FUZZ_CHECK(lowSurrogate == model);
    }
    if (avx512) {
      lowSurrogate = true;
      FUZZ_CHECK(refkanji::CheckUtf8Avx512(rest, lowSurrogate) == restAccepted);
      if (restAccepted) FUZZ_CHECK(lowSurrogate == model);
    }
#endif
  }

  // Both steps, in every build: the same bytes, the same refusals.
  for (const bool decode : {true, false}) {
    const auto expected = SixteenBitPath(line, decode);
    FUZZ_CHECK(expected.has_value() == accepted);
    FUZZ_CHECK(BytePath(line, decode) == expected);
    FUZZ_CHECK(BytePath(line, decode, Build::kBaseline) == expected);
    if (avx2) FUZZ_CHECK(BytePath(line, decode, Build::kAvx2) == expected);
    if (avx512) FUZZ_CHECK(BytePath(line, decode, Build::kAvx512) == expected);
  }

  // The whole-block check passes only what the steps accept, with no low
  // half in three bytes; a line it passes comes out of the steps without
  // their own check the same.
  if (refkanji::KnownPlainUtf8(line)) {
    bool lowSurrogate = true;
    FUZZ_CHECK(accepted && refkanji::CheckUtf8(line, lowSurrogate) && !lowSurrogate);
    for (const bool decode : {true, false}) {
      const auto expected = SixteenBitPath(line, decode);
      FUZZ_CHECK(BytePath(line, decode, Build::kChecked) == expected);
      if (avx2) FUZZ_CHECK(BytePath(line, decode, Build::kCheckedAvx2) == expected);
      if (avx512) FUZZ_CHECK(BytePath(line, decode, Build::kCheckedAvx512) == expected);
    }
  }

  // Properties of the byte path by itself: step 1 never grows a line;
  // a line without "&#" passes step 1 unchanged but for a leading BOM and
  // joined surrogate halves; with the real repertoire, step 3's output is
  // all members, so step 3 leaves it as it is.
  if (accepted) {
    const auto decoded = BytePath(line, true);
    FUZZ_CHECK(decoded->size() <= line.size());
    const bool plain = line.find("&#") == std::string::npos &&
                       line.find('\xED') == std::string::npos;
    if (plain) {
      const std::string_view rest =
          std::string_view(line).substr(line.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
      FUZZ_CHECK(*decoded == rest);
    }
    if ((mode & 14) == 0) {
      const auto encoded = BytePath(line, false);
      FUZZ_CHECK(BytePath(*encoded, false) == encoded);
    }
  }
  return 0;
}
