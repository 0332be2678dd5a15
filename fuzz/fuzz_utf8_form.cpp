// The UTF-8 reader and writer, checked against a table-driven model of
// well-formed UTF-8 and against each other.
//
// The input is used twice: as bytes to read, and (two bytes a unit, low
// byte first) as 16-bit text to write.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "codec/utf8_form.h"
#include "fuzz/fuzz_support.h"

namespace {

bool InRange(unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// Well-formed UTF-8 after the Unicode table of byte sequences; with
// `surrogates` also the three-byte forms of D800..DFFF (ED A0..BF xx).
// Fills `units` with the UTF-16 text.
bool ModelRead(std::string_view text, bool surrogates, std::u16string& units) {
  units.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    int length;
    unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
    if (b <= 0x7F) length = 1;
    else if (InRange(b, 0xC2, 0xDF)) length = 2;
    else if (b == 0xE0) length = 3, lo = 0xA0;
    else if (b == 0xED) length = 3, hi = surrogates ? 0xBF : 0x9F;
    else if (InRange(b, 0xE1, 0xEF)) length = 3;
    else if (b == 0xF0) length = 4, lo = 0x90;
    else if (InRange(b, 0xF1, 0xF3)) length = 4;
    else if (b == 0xF4) length = 4, hi = 0x8F;
    else return false;
    if (n - i < static_cast<std::size_t>(length)) return false;
    if (length > 1 && !InRange(p[i + 1], lo, hi)) return false;
    for (int k = 2; k < length; ++k)
      if (!InRange(p[i + k], 0x80, 0xBF)) return false;
    char32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) c = (c << 6) | (p[i + k] & 0x3F);
    if (c >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 | ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

// Each unit in the shortest form of its value, a high surrogate directly
// followed by a low one as the four-byte form of their character.
std::string ModelWrite(std::u16string_view units) {
  std::string out;
  auto put = [&](char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      put(0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00));
      ++i;
    } else {
      put(u);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Reading: accepted exactly when the model (surrogate forms allowed)
  // accepts, with the same units, never more units than bytes.
  std::u16string read = u"left over from before";
  const bool accepted = refkanji::DecodeUtf8(bytes, read);
  std::u16string expected;
  FUZZ_CHECK(accepted == ModelRead(bytes, true, expected));
  if (accepted) {
    FUZZ_CHECK(read == expected);
    FUZZ_CHECK(read.size() <= bytes.size());

    // Written back: the model's bytes, and read again the same units.
    std::string written;
    refkanji::AppendUtf8(read, written);
    FUZZ_CHECK(written == ModelWrite(read));
    std::u16string again;
    FUZZ_CHECK(refkanji::DecodeUtf8(written, again) && again == read);

    // Standard UTF-8 (no surrogate forms) comes back byte for byte.
    std::u16string strict;
    if (ModelRead(bytes, false, strict)) FUZZ_CHECK(written == bytes);
  }

  // Writing any 16-bit text, lone surrogates included: the model's bytes,
  // appended behind what was there, at most three a unit, and read back
  // the same text.
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  const std::string prefix = "kept";
  std::string out = prefix;
  refkanji::AppendUtf8(units, out);
  FUZZ_CHECK(out.compare(0, prefix.size(), prefix) == 0);
  const std::string_view tail = std::string_view(out).substr(prefix.size());
  FUZZ_CHECK(tail == ModelWrite(units));
  FUZZ_CHECK(tail.size() <= refkanji::kMaxUtf8BytesPerUnit * units.size());
  std::u16string back = u"junk";
  FUZZ_CHECK(refkanji::DecodeUtf8(tail, back) && back == units);

  // WriteUtf8 into a buffer of exactly the promised size, so that the
  // address sanitizer sees any byte written past it.
  const std::size_t room = refkanji::kMaxUtf8BytesPerUnit * units.size();
  const auto buffer = std::make_unique<char[]>(room == 0 ? 1 : room);
  const char* end = refkanji::WriteUtf8(units, buffer.get());
  FUZZ_CHECK(std::string_view(buffer.get(), static_cast<std::size_t>(end - buffer.get())) == tail);
  return 0;
}
