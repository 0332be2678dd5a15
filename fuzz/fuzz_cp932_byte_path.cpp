// The CP932 byte path against the 16-bit path over glibc's iconv (the
// program's own filter, TKanjiFilter's Decode and Encode, with the
// iconv code page as the cycle uses it): for every line, the same bytes
// out of step 1 (a CP932 source line into the work file) and step 3 (a
// work-file line back into CP932), and the same lines refused. Each
// kernel tier the processor runs is held to it on its own; the others are
// named at the start.
//
// The one difference by design: bytes 80, A0 and FD..FF as characters
// by themselves, which glibc's CP932 refuses and Windows' table reads as
// U+0080 and U+F8F0..U+F8F3. The 16-bit path here reads them as Windows
// does, and no input makes those units members of the repertoire (where
// Windows would write them as those bytes and glibc cannot).
//
// Input: one mode byte, then the line.
//   bit 0: for step 3, the line is taken as 16-bit text (see
//          UnitsFromBytes) and written as UTF-8 first, so that
//          well-formed lines with surrogate halves and references are
//          common (step 3 also takes what step 1 made of the line)
//   bit 1: surrogate halves found in the line become members
//   bit 2: units at odd positions become members
//   bit 3: TAB becomes a member and 'q' does not (no printable-ASCII
//          shortcut for the encoder)
//   bits 4..7: n, and 9 * n mod 64 bytes of ASCII go before the line, so
//          that its characters meet the edges of the kernels' blocks at
//          many places
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bytepath/cp932_kernels.h"
#include "bytepath/kernel_choice.h"
#include "bytepath/kernels/plain/cp932_scan.h"
#include "codec/cp932_table.h"
#include "codec/reference_codec.h"
#include "codec/safe_chars.h"
#include "codec/utf8_form.h"
#include "fuzz/fuzz_support.h"
#include "platform/posix/iconv_code_page.h"

namespace {

using refkanji::Cp932Kernels;
using refkanji::Cp932Step;
using refkanji::SafeChars;

// The five bytes that Windows reads and glibc does not, with their units.
constexpr std::pair<unsigned char, char16_t> kWindowsOnly[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

std::optional<char16_t> WindowsOnlyUnit(unsigned char b) {
  for (const auto& [byte, unit] : kWindowsOnly)
    if (byte == b) return unit;
  return std::nullopt;
}

refkanji::posix::IconvCodePage& Glibc() {
  static refkanji::posix::IconvCodePage cp932("CP932");
  return cp932;
}

// The line read by iconv, the five bytes, where they stand as characters
// by themselves, read as Windows reads them; empty when refused.
std::optional<std::u16string> ReadLine(std::string_view line) {
  std::u16string units, piece;
  std::size_t start = 0;
  auto flush = [&](std::size_t to) {
    if (!Glibc().ToUtf16(line.substr(start, to - start), piece)) return false;
    units += piece;
    return true;
  };
  for (std::size_t i = 0; i < line.size();) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (refkanji::cp932::IsLeadByte(b)) {
      i += 2;  // a pair, or a lead byte cut off, which iconv refuses
      continue;
    }
    if (const auto unit = WindowsOnlyUnit(b)) {
      if (!flush(i)) return std::nullopt;
      units += *unit;
      start = i + 1;
    }
    ++i;
  }
  if (!flush(line.size())) return std::nullopt;
  return units;
}

// Step 1 of the 16-bit path.
std::optional<std::string> SixteenBitDecode(std::string_view line) {
  const auto units = ReadLine(line);
  if (!units) return std::nullopt;
  std::string out;
  refkanji::AppendUtf8(refkanji::DecodeReferences(*units), out);
  return out;
}

// Step 3 of the 16-bit path, the code page written as the cycle's
// WriteAnsi writes it.
std::optional<std::string> SixteenBitEncode(std::string_view line, const SafeChars& safeChars) {
  std::u16string units;
  if (!refkanji::DecodeUtf8(line, units)) return std::nullopt;
  if (!units.empty() && units.front() == u'\uFEFF') units.erase(0, 1);
  units = refkanji::EncodeReferences(std::move(units), safeChars);
  std::string out, scratch;
  if (Glibc().FromUtf16(units, out)) return out;
  out.clear();
  std::u16string_view rest = units;
  for (;;) {
    const std::size_t carried = Glibc().FromUtf16Prefix(rest, scratch);
    out += scratch;
    if (carried >= rest.size()) break;
    refkanji::AppendReference(rest[carried], out);
    rest.remove_prefix(carried + 1);
  }
  return out;
}

// One step into a buffer of exactly the capacity it asks for, so that
// the address sanitizer sees any byte written past it.
std::optional<std::string> BytePath(std::string_view line, Cp932Step step, bool decode,
                                    const SafeChars& safeChars) {
  const std::size_t capacity =
      decode ? refkanji::Cp932DecodeCapacity(line) : refkanji::Cp932EncodeCapacity(line);
  const auto buffer = std::make_unique<char[]>(std::max<std::size_t>(capacity, 1));
  char* const end = step(line, buffer.get(), safeChars);
  if (!end) return std::nullopt;
  FUZZ_CHECK(end >= buffer.get() && static_cast<std::size_t>(end - buffer.get()) <= capacity);
  return std::string(buffer.get(), end);
}

// The CP932 tables of the tiers the processor runs.
std::vector<const Cp932Kernels*> gTiers;

void CheckDecode(std::string_view line, const SafeChars& safeChars) {
  const auto expected = SixteenBitDecode(line);
  for (const Cp932Kernels* k : gTiers)
    FUZZ_CHECK(BytePath(line, k->decode, true, safeChars) == expected);
}

void CheckEncode(std::string_view line, const SafeChars& safeChars) {
  const auto expected = SixteenBitEncode(line, safeChars);
  for (const Cp932Kernels* k : gTiers) {
    FUZZ_CHECK(BytePath(line, k->encode, false, safeChars) == expected);
    // A line the whole-block check passes, converted without its own
    // check; the check never passes a line the step refuses.
    if (k->knownUtf8 && k->knownUtf8(line)) {
      FUZZ_CHECK(expected.has_value());
      FUZZ_CHECK(BytePath(line, k->encodeChecked, false, safeChars) == expected);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const refkanji::Utf8Kernels* k : refkanji::fuzz::RunnableTiers("fuzz_cp932_byte_path"))
    gTiers.push_back(refkanji::BuiltCp932Kernels(k->tier));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string pad((mode >> 4) * 9 % 64, 'z');
  const std::u16string units = refkanji::fuzz::UnitsFromBytes(raw);

  // The input's own repertoire: the program's, changed by the mode.
  std::vector<char16_t> added, removed;
  auto add = [&added](char16_t c) {
    for (const auto& [byte, unit] : kWindowsOnly)
      if (unit == c) return;
    added.push_back(c);
  };
  if (mode & 2)
    for (char16_t c : units)
      if (c >= 0xD800 && c <= 0xDFFF) add(c);
  if (mode & 4)
    for (std::size_t i = 1; i < units.size(); i += 2) add(units[i]);
  if (mode & 8) {
    add(u'\t');
    removed.push_back(u'q');
  }
  const SafeChars safeChars = refkanji::fuzz::RepertoireWith(added, removed);

  const std::string line = pad + std::string(raw);
  // The scan equals its plain loop at every place of the line.
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  for (std::size_t at = 0; at + 16 <= line.size(); ++at) {
    const bool pairs = refkanji::EightPairsPlain(bytes + at);
    FUZZ_CHECK(refkanji::EightPairs(bytes + at) == pairs);
    FUZZ_CHECK(refkanji::EightPairsWords(bytes + at) == pairs);
  }
  CheckDecode(line, safeChars);
  if (mode & 1) {
    std::string utf8 = pad;
    refkanji::AppendUtf8(units, utf8);
    CheckEncode(utf8, safeChars);
  } else {
    CheckEncode(line, safeChars);
  }
  if (const auto work = SixteenBitDecode(line)) CheckEncode(*work, safeChars);
  return 0;
}
