#include "platform/win32/wide_path.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace refkanji::win32 {

namespace {

constexpr char kEscapeOpen = '<';
constexpr char kEscapeClose = '>';
constexpr std::size_t kEscapeSize = 6;  // "<HHHH>"
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Appends the code page's bytes for `unit` when it carries the unit
// exactly: never a best-fit look-alike (5C for the yen sign), never the
// default character.
bool AppendCarried(wchar_t unit, UINT codePage, ByteString& bytes) {
  char out[8];
  BOOL usedDefault = FALSE;
  // A system set to UTF-8 takes neither the flag nor the question; a lone
  // surrogate is what it cannot carry.
  const bool utf8 = codePage == CP_UTF8;
  const int length =
      WideCharToMultiByte(CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, &unit, 1,
                          out, sizeof out, nullptr, utf8 ? nullptr : &usedDefault);
  if (length <= 0 || usedDefault) return false;
  bytes.append(out, static_cast<std::size_t>(length));
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The unit of the escape at the start of `bytes`; false when none is there.
bool ReadEscape(std::string_view bytes, wchar_t& unit) {
  if (bytes.size() < kEscapeSize || bytes[0] != kEscapeOpen ||
      bytes[kEscapeSize - 1] != kEscapeClose)
    return false;
  unsigned value = 0;
  for (std::size_t i = 1; i < kEscapeSize - 1; ++i) {
    const int digit = HexValue(bytes[i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  unit = static_cast<wchar_t>(value);
  return true;
}

}  // namespace

ByteString PathBytesFromWide(std::wstring_view text) {
  const UINT codePage = GetACP();
  ByteString bytes;
  for (const wchar_t unit : text) {
    if (unit != kEscapeOpen && AppendCarried(unit, codePage, bytes)) continue;
    const auto value = static_cast<unsigned>(unit);
    bytes += kEscapeOpen;
    for (int shift = 12; shift >= 0; shift -= 4) bytes += kHexDigits[(value >> shift) & 0xF];
    bytes += kEscapeClose;
  }
  return bytes;
}

std::wstring WideFromPathBytes(std::string_view bytes) {
  std::wstring wide;
  std::size_t run = 0;  // start of the bytes not converted yet
  for (std::size_t pos = bytes.find(kEscapeOpen); pos != std::string_view::npos;
       pos = bytes.find(kEscapeOpen, pos)) {
    wchar_t unit;
    if (!ReadEscape(bytes.substr(pos), unit)) {
      ++pos;
      continue;
    }
    wide += WideFromAnsi(bytes.substr(run, pos - run));
    wide += unit;
    pos += kEscapeSize;
    run = pos;
  }
  wide += WideFromAnsi(bytes.substr(run));
  return wide;
}

}  // namespace refkanji::win32
