/*
 * Converts text between the named character set and UTF-16LE through two iconv descriptors opened
 * on first use. A UTF-16 unit counts as carried by the set only when it encodes and decodes back
 * to itself; each unit is tried once and the answer cached. FromUtf16 refuses text holding any
 * unit not carried, while FromUtf16Prefix encodes only the leading run of carried units. Encode
 * does not open the converters itself, so it runs only after Open.
 */
#include "platform/posix/iconv_code_page.h"

#include <strings.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "messages/errors.h"

namespace refkanji::posix {

namespace {

// ToUtf16 copies iconv's UTF-16LE bytes straight into char16_t units, which is right only on a
// little-endian host.
static_assert(std::endian::native == std::endian::little, "UTF-16LE is the host order");
constexpr char kUtf16[] = "UTF-16LE";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
// glibc's names of its CP932 converter (its gconv-modules).
constexpr const char* kCodePage932Names[] = {"CP932",    "WINDOWS-31J", "MS932",
                                             "SJIS-OPEN", "SJIS-WIN",    "CSWINDOWS31J"};

// Runs one whole conversion; false on any sequence iconv cannot take.
bool Convert(iconv_t cd, const char* in, std::size_t inSize, std::string& out,
             std::size_t outPerInByte) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial shift state
  // First guess at the output size: outPerInByte bytes for each input byte, plus 16 spare; 10
  // input bytes start with a 36-byte buffer.
  out.resize(inSize * outPerInByte + 16);
  char* src = const_cast<char*>(in);
  char* dst = out.data();
  std::size_t srcLeft = inSize;
  std::size_t dstLeft = out.size();
  for (;;) {
    const std::size_t r = iconv(cd, srcLeft ? &src : nullptr, srcLeft ? &srcLeft : nullptr,
                                &dst, &dstLeft);
    if (r != static_cast<std::size_t>(-1)) {
      if (srcLeft == 0) break;
      continue;
    }
    if (errno != E2BIG) return false;  // EILSEQ or a cut-off sequence
    // The bytes already written are kept across the doubling. dst is set again because the resize
    // may move the buffer.
    const std::size_t used = out.size() - dstLeft;
    out.resize(out.size() * 2);
    dst = out.data() + used;
    dstLeft = out.size() - used;
  }
  // Trims the buffer to the bytes iconv wrote.
  out.resize(out.size() - dstLeft);
  return true;
}

}  // namespace

IconvCodePage::IconvCodePage(std::string charset) : charset_(std::move(charset)) {}

IconvCodePage::~IconvCodePage() {
  if (toUtf16_ != kNoConverter) iconv_close(toUtf16_);
  if (fromUtf16_ != kNoConverter) iconv_close(fromUtf16_);
}

void IconvCodePage::Open() {
  // The converters are opened once; later calls return here.
  if (toUtf16_ != kNoConverter) return;
  toUtf16_ = iconv_open(kUtf16, charset_.c_str());
  fromUtf16_ = iconv_open(charset_.c_str(), kUtf16);
  if (toUtf16_ == kNoConverter || fromUtf16_ == kNoConverter)
    // コードページ "<charset>" を使えません
    throw Exception("\u30B3\u30FC\u30C9\u30DA\u30FC\u30B8 \"" + charset_ +
                    "\" \u3092\u4F7F\u3048\u307E\u305B\u3093");
}

bool IconvCodePage::ToUtf16(std::string_view bytes, std::u16string& out) {
  Open();
  if (!Convert(toUtf16_, bytes.data(), bytes.size(), raw_, 2)) return false;
  // raw_ holds two bytes for each unit, so 6 bytes become 3 units.
  out.resize(raw_.size() / 2);
  std::memcpy(out.data(), raw_.data(), out.size() * 2);
  return true;
}

bool IconvCodePage::Encode(std::u16string_view text, std::string& out) {
  return Convert(fromUtf16_, reinterpret_cast<const char*>(text.data()), text.size() * 2,
                 out, 2);
}

bool IconvCodePage::Carries(char16_t unit) {
  // carry_ holds, for each unit, whether it has been tried and whether it is carried.
  if (carry_[unit] == kUnknown) {
    std::string bytes;
    const char16_t one[] = {unit};
    // The unit must come back alone and unchanged. One that encodes but decodes to another unit,
    // or to two, is not carried.
    bool same = Encode(std::u16string_view(one, 1), bytes) && ToUtf16(bytes, probe_) &&
                probe_.size() == 1 && probe_[0] == unit;
    carry_[unit] = same ? kCarried : kNotCarried;
  }
  return carry_[unit] == kCarried;
}

std::size_t IconvCodePage::FromUtf16Prefix(std::u16string_view text, std::string& out) {
  Open();
  std::size_t carried = 0;
  while (carried < text.size() && Carries(text[carried])) ++carried;
  // Returns the count of leading units encoded. 0 means none could be, and the first unit stands
  // alone.
  if (Encode(text.substr(0, carried), out)) return carried;
  // Units the set carries one by one that it cannot take together (a
  // stateful set, say): the first unit of the run stands alone.
  out.clear();
  return 0;
}

bool IconvCodePage::IsCodePage932() const {
  // The charset name is matched case-insensitively, so "cp932" counts too.
  for (const char* name : kCodePage932Names)
    if (strcasecmp(charset_.c_str(), name) == 0) return true;
  return false;
}

bool IconvCodePage::FromUtf16(std::u16string_view text, std::string& out) {
  Open();
  for (char16_t unit : text)
    if (!Carries(unit)) return false;
  return Encode(text, out);
}

}  // namespace refkanji::posix
