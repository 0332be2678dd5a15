// The CP932 byte path against the 16-bit path over glibc's iconv (the
// program's own filter, TKanjiFilter's Decode and Encode, with the
// iconv code page as the cycle uses it): for every line, the same bytes
// out of step 1 (a CP932 source line into the work file) and step 3 (a
// work-file line back into CP932), and the same lines refused. Each
// build of the byte path is held to it on its own.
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

#include "bytepath/cp932_byte_path_kernels.h"
#include "bytepath/cp932_reference_codec.h"
#include "bytepath/utf8_check.h"
#include "codec/cp932_table.h"
#include "codec/reference_codec.h"
#include "codec/safe_chars.h"
#include "codec/utf8_form.h"
#include "fuzz/fuzz_support.h"
#include "platform/posix/iconv_code_page.h"

namespace {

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
std::optional<std::string> SixteenBitEncode(std::string_view line) {
  std::u16string units;
  if (!refkanji::DecodeUtf8(line, units)) return std::nullopt;
  if (!units.empty() && units.front() == u'\uFEFF') units.erase(0, 1);
  units = refkanji::EncodeReferences(std::move(units));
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

using Step = char* (*)(std::string_view, char*);

// A step into a buffer of exactly the promised room, so that the address
// sanitizer sees any byte written past it.
std::optional<std::string> BytePath(std::string_view line, Step step, std::size_t roomPerByte) {
  const std::size_t room = roomPerByte * line.size();
  const auto buffer = std::make_unique<char[]>(std::max<std::size_t>(room, 1));
  char* const end = step(line, buffer.get());
  if (!end) return std::nullopt;
  FUZZ_CHECK(end >= buffer.get() && static_cast<std::size_t>(end - buffer.get()) <= room);
  return std::string(buffer.get(), end);
}

void CheckDecode(std::string_view line) {
  const auto expected = SixteenBitDecode(line);
  for (const Step step : {refkanji::DecodeReferencesCp932, refkanji::DecodeReferencesCp932Plain})
    FUZZ_CHECK(BytePath(line, step, refkanji::kMaxDecodedBytesPerCp932Byte) == expected);
}

void CheckEncode(std::string_view line) {
  const auto expected = SixteenBitEncode(line);
  for (const Step step : {refkanji::EncodeReferencesCp932, refkanji::EncodeReferencesCp932Plain})
    FUZZ_CHECK(BytePath(line, step, refkanji::kMaxCp932EncodedBytesPerByte) == expected);
  // A line the whole-block check passes, converted without its own check.
  if (refkanji::KnownPlainUtf8(line)) {
    FUZZ_CHECK(expected.has_value());
    for (const Step step :
         {refkanji::EncodeReferencesCp932Checked, refkanji::EncodeReferencesCp932CheckedPlain})
      FUZZ_CHECK(BytePath(line, step, refkanji::kMaxCp932EncodedBytesPerByte) == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  refkanji::fuzz::InitializeSafeChars();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string pad((mode >> 4) * 9 % 64, 'z');
  const std::u16string units = refkanji::fuzz::UnitsFromBytes(raw);

  refkanji::fuzz::RestoreSafeChars();
  auto add = [](char16_t c) {
    for (const auto& [byte, unit] : kWindowsOnly)
      if (unit == c) return;
    refkanji::AddSafeChar(c);
  };
  if (mode & 2)
    for (char16_t c : units)
      if (c >= 0xD800 && c <= 0xDFFF) add(c);
  if (mode & 4)
    for (std::size_t i = 1; i < units.size(); i += 2) add(units[i]);
  if (mode & 8) {
    add(u'\t');
    refkanji::fuzz::RemoveSafeChar(u'q');
  }

  const std::string line = pad + std::string(raw);
  CheckDecode(line);
  if (mode & 1) {
    std::string utf8 = pad;
    refkanji::AppendUtf8(units, utf8);
    CheckEncode(utf8);
  } else {
    CheckEncode(line);
  }
  if (const auto work = SixteenBitDecode(line)) CheckEncode(*work);
  return 0;
}
