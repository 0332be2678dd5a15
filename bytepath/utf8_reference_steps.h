// Steps of the byte path (utf8_reference_codec.h) that its kernels in
// other files share with the baseline one.
#pragma once

#include <cstdint>
#include <string_view>

#include "bytepath/cpu_features.h"

namespace refkanji {

// Where a character's bits go in its UTF-8 form of each length, 1 to 4,
// read as a number with the first byte highest (for pdep and pext).
inline constexpr std::uint32_t kUtf8PayloadBits[5] = {0, 0x7F, 0x1F3F, 0x0F3F3F, 0x073F3F3F};

// The line without the one U+FEFF the 16-bit path drops from its start.
std::string_view WithoutByteOrderMark(std::string_view line);

// Whether the repertoire holds printable ASCII and no other ASCII, which
// the encoders' fast paths take for granted; anything else (a test's own
// repertoire) takes the general steps. Read for each line, as a test may
// change the repertoire between two lines.
bool PrintableAsciiShortcut();

#if REFKANJI_AVX2_KERNELS
// Whether no surrogate half is a member, which the vector encoders also
// take for granted: the 64 words of D800..DFFF read 32 bytes at a time.
bool NoSurrogateMemberAvx2();
#endif

// Step 1 for the "&" at `at`, in a line that ends at `end`, checked as
// UTF-8 and with its byte-order mark dropped, the general way: writes the
// character of the reference that starts there at `out`, or the text up
// to where the next one may start, and moves `out` past it. `lineStart`
// is where the line's output began, to join a low surrogate half with
// the high one written before it. Returns where the line goes on.
const char* DecodeReferenceAt(const char* at, const char* end, char* lineStart, char*& out);

}  // namespace refkanji
