/*
 * Converts UTF-8 or ANSI code page bytes to UTF-16 and UTF-16 to UTF-8, each with one Windows
 * call. The output buffer is sized up front to a bound that cannot overflow, then trimmed to the
 * length the call reports; failure or empty input gives an empty string.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <climits>

namespace refkanji::win32 {

namespace {

std::wstring ToWide(UINT codePage, std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  const int size = static_cast<int>(bytes.size());
  // No code page gives more UTF-16 units than it has bytes.
  std::wstring wide(bytes.size(), L'\0');
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), size);
  // A zero return, which means failure, leaves an empty result rather than the zero-filled buffer.
  wide.resize(length > 0 ? length : 0);
  return wide;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) { return ToWide(CP_UTF8, text); }

std::wstring WideFromAnsi(std::string_view bytes) { return ToWide(CP_ACP, bytes); }

std::string Utf8FromWide(std::wstring_view text) {
  // Three bytes per unit always suffice: a single unit takes at most three UTF-8 bytes and a
  // surrogate pair, two units, takes four; the limit also keeps the size within int.
  if (text.empty() || text.size() > INT_MAX / 3) return {};
  const int size = static_cast<int>(text.size());
  std::string utf8(text.size() * 3, '\0');
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(length > 0 ? length : 0);
  return utf8;
}

}  // namespace refkanji::win32
