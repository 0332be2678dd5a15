// Writes the benchmark's input: a large, seeded mixture of the text a
// Japanese user keeps in a reference-encoded file.
//
// Each line is a run of pieces drawn at random: ASCII words and
// punctuation, hiragana, katakana, kanji, Japanese punctuation, valid
// references in every written form, invalid ones left as they stand,
// and characters that do not go back as themselves. Lines end in CR LF
// and their lengths vary from empty to one long line of 128 Ki
// characters near the start of every file, so that the longest line is
// the same whatever the size.
#pragma once

#include <cstdint>
#include <string>

namespace refkanji::bench {

enum class FileEncoding { kUtf8, kCp932 };

// What the text is mostly made of.
enum class TextMix {
  kMixed,           // ASCII, kana, kanji, references and outsiders together
  kMostlyAscii,     // ASCII words with references among them
  kMostlyJapanese,  // kana, kanji and Japanese punctuation, little else
  // kMixed, and besides, every twentieth piece a decimal reference to a
  // character of the repertoire that CP932 cannot carry (the yen sign,
  // the overline, U+301C, U+2016, U+2212, ...): in ANSI mode each goes
  // back as a reference, through the code page's fallback.
  kUncarried,
};

struct GeneratedFile {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  std::uint64_t validReferences = 0;
  std::uint64_t invalidReferences = 0;
  std::uint64_t outsideCharacters = 0;  // as characters, not references
};

// Writes about `targetBytes` bytes (whole lines; the last one may pass
// the target) to `path`. kUtf8 starts with a byte-order mark; kCp932
// holds only characters that CP932 maps to and from themselves, the
// others appearing as references. The same seed gives the same bytes.
GeneratedFile GenerateFile(const std::string& path, FileEncoding encoding,
                           std::uint64_t targetBytes, std::uint64_t seed,
                           TextMix mix = TextMix::kMixed);

// The same text in memory, in UTF-8 with a byte-order mark.
std::string GenerateUtf8Text(std::uint64_t targetBytes, std::uint64_t seed, TextMix mix);

}  // namespace refkanji::bench
