// The system ANSI code page on POSIX: an iconv character set.
#pragma once

#include <iconv.h>

#include <array>
#include <string>
#include <string_view>

namespace refkanji::posix {

class IconvCodePage {
 public:
  explicit IconvCodePage(std::string charset);
  ~IconvCodePage();
  IconvCodePage(const IconvCodePage&) = delete;
  IconvCodePage& operator=(const IconvCodePage&) = delete;

  // False when the bytes hold a sequence the character set lacks.
  bool ToUtf16(std::string_view bytes, std::u16string& out);
  // False when a code unit would not read back as itself: iconv quietly
  // maps some characters to look-alikes (U+00A5 to 5C in CP932, say).
  bool FromUtf16(std::u16string_view text, std::string& out);
  // The longest start of `text` that FromUtf16 would take, converted in
  // one call; returns its length in code units.
  std::size_t FromUtf16Prefix(std::u16string_view text, std::string& out);
  // Whether the character set is glibc's CP932 under one of its names:
  // Windows' code page 932 but for bytes 80, A0 and FD..FF, which it
  // refuses and Windows reads.
  bool IsCodePage932() const;

 private:
  enum Carry : unsigned char { kUnknown, kCarried, kNotCarried };
  void Open();
  bool Carries(char16_t unit);
  bool Encode(std::u16string_view text, std::string& out);

  std::string charset_;
  iconv_t toUtf16_ = reinterpret_cast<iconv_t>(-1);
  iconv_t fromUtf16_ = reinterpret_cast<iconv_t>(-1);
  std::array<Carry, 65536> carry_{};  // what each code unit was found to do
  std::u16string probe_;
  std::string raw_;
};

}  // namespace refkanji::posix
