/*
 * Generates seed-reproducible, Japanese-heavy text line by line, either as a UTF-8 string or as a
 * UTF-8 or CP932 file. MakePools sorts candidate characters into pools, using iconv round trips to
 * learn what CP932 holds. LineMaker picks a length for each line and then draws weighted pieces
 * until it is reached: ASCII words, kana and kanji runs, valid and invalid references, and
 * characters outside the repertoire. Each piece is tallied in the caller's GeneratedFile.
 * GenerateFile gathers lines into chunks, converts each chunk through iconv for CP932, and stops
 * once the written bytes reach the target.
 */
#include "bench/text_generator.h"

#include "codec/repertoire_fill.h"
#include "codec/utf8_form.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace refkanji::bench {

namespace {

// A chunk is written once it holds at least this many bytes.
constexpr std::size_t kChunkBytes = 1 << 20;
// Line numbers start at 0, so a text of more than 100 lines always has one line of kLongLineChars
// characters.
constexpr std::uint64_t kLongLineNumber = 100;   // every file has it
// Counted in characters, so its size in bytes depends on the mix.
constexpr std::size_t kLongLineChars = 128 * 1024;

// splitmix64: small, fast, and the same numbers on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, n).
  std::uint32_t Below(std::uint32_t n) {
    // Scales the top 32 bits by n and keeps the high half, with no division: top bits 0x80000000
    // and n = 1000 give 500.
    return static_cast<std::uint32_t>((Next() >> 32) * n >> 32);
  }
  // A number in [low, high].
  std::uint32_t Between(std::uint32_t low, std::uint32_t high) {
    // Inclusive at both ends: Between(1, 60) is 1 + Below(60), so 1 to 60.
    return low + Below(high - low + 1);
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(static_cast<std::uint32_t>(items.size()))];
  }

 private:
  std::uint64_t state_;
};

// The character's UTF-8, by the program's own writer.
void AppendUtf8(char32_t c, std::string& out) {
  // BMP characters go as one unit; others as a surrogate pair, e.g. U+1F600 gives 0xF600, high
  // 0xD800 + 0x3D = 0xD83D, low 0xDC00 + 0x200 = 0xDE00.
  if (c < 0x10000) {
    refkanji::AppendUtf8(std::u16string(1, static_cast<char16_t>(c)), out);
    return;
  }
  const char16_t pair[] = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                           static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
  refkanji::AppendUtf8(std::u16string_view(pair, 2), out);
}

class Iconv {
 public:
  // Throws if iconv_open fails; copying is deleted so the descriptor is closed exactly once.
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // The whole of `in` converted; false when iconv stops on any of it.
  bool Convert(const std::string& in, std::string& out) {
    // Resets the shift state so one conversion cannot affect the next.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Output room is twice the input plus 16 bytes; a conversion needing more makes iconv return
    // -1, and so false.
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    // The second call writes any pending shift sequence.
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1))
      return false;
    // Trims out to the bytes actually written.
    out.resize(out.size() - dstLeft);
    return true;
  }

 private:
  iconv_t cd_;
};

// Which characters CP932 holds: mapped to bytes and read back as the
// same character (glibc quietly maps a few to look-alikes).
class Cp932Check {
 public:
  bool RoundTrips(char32_t c) {
    std::string text, bytes, back;
    AppendUtf8(c, text);
    return toCp932_.Convert(text, bytes) && fromCp932_.Convert(bytes, back) && back == text;
  }

 private:
  // One descriptor per direction, opened once and reused for every character checked.
  Iconv toCp932_{"CP932", "UTF-8"};
  Iconv fromCp932_{"UTF-8", "CP932"};
};

struct Pools {
  std::vector<char32_t> hiragana, katakana, kanji, punctuation;
  // Characters that go back to the source as references.
  std::vector<char32_t> latin, emoji, halfWidthKana, other;
  // Members of the repertoire that CP932 does not carry as themselves.
  std::vector<char32_t> uncarried;
};

// Inclusive range. Each character costs two iconv conversions, so the kanji range of 20992
// characters makes this the costly part of building a LineMaker.
void AddRange(std::vector<char32_t>& pool, char32_t first, char32_t last,
              Cp932Check& check) {
  for (char32_t c = first; c <= last; ++c)
    if (check.RoundTrips(c)) pool.push_back(c);
}

Pools MakePools() {
  Cp932Check check;
  Pools p;
  AddRange(p.hiragana, 0x3041, 0x3093, check);
  AddRange(p.katakana, 0x30A1, 0x30F6, check);
  // Added without a round-trip check, as are the eight punctuation marks below.
  p.katakana.push_back(0x30FC);  // ー
  AddRange(p.kanji, 0x4E00, 0x9FFF, check);
  for (char32_t c : {0x3001, 0x3002, 0x300C, 0x300D, 0x30FB, 0xFF08, 0xFF09, 0x3000})
    p.punctuation.push_back(c);
  AddRange(p.punctuation, 0xFF10, 0xFF19, check);  // full-width digits
  AddRange(p.punctuation, 0xFF21, 0xFF3A, check);  // full-width capitals
  // 62 characters, with no CP932 check: step 3 must write all of them as references in ANSI mode.
  for (char32_t c = 0xC0; c <= 0xFF; ++c)
    if (c != 0xD7 && c != 0xF7) p.latin.push_back(c);
  // 80 emoji, unchecked, all outside the BMP.
  for (char32_t c = 0x1F600; c <= 0x1F64F; ++c) p.emoji.push_back(c);
  AddRange(p.halfWidthKana, 0xFF61, 0xFF9F, check);
  // Full-width tilde, circled digits, Roman numerals: CP932 has them, the
  // Japanese repertoire does not.
  for (char32_t c : {0xFF5E, 0x2460, 0x2461, 0x2462, 0x2160, 0x2161})
    if (check.RoundTrips(c)) p.other.push_back(c);
  // Members of the repertoire whose round trip fails; only the kUncarried mix draws from this
  // pool.
  for (char16_t c : refkanji::RepertoireFill())
    if (!check.RoundTrips(c)) p.uncarried.push_back(c);
  return p;
}

// How often each kind of piece comes, per thousand pieces.
struct Weights {
  // Each set sums to 1000, so AddPiece always lands in a band, and a zero uncarried weight means
  // AddUncarried is never reached.
  std::uint32_t ascii, hiragana, katakana, kanji, punctuation, valid, invalid, outside,
      uncarried;
};

Weights WeightsOf(TextMix mix) {
  switch (mix) {
    case TextMix::kMostlyAscii: return {700, 20, 10, 10, 10, 180, 40, 30, 0};
    case TextMix::kMostlyJapanese: return {50, 350, 150, 300, 80, 30, 10, 30, 0};
    case TextMix::kUncarried: return {230, 190, 100, 150, 60, 130, 40, 50, 50};
    case TextMix::kMixed: break;
  }
  // Also the result for kMixed and for any value the switch does not list.
  return {250, 200, 100, 150, 60, 140, 40, 60, 0};
}

class LineMaker {
 public:
  // Each LineMaker builds its own pools, repeating every iconv check.
  LineMaker(FileEncoding encoding, std::uint64_t seed, GeneratedFile& stats, TextMix mix)
      : ansi_(encoding == FileEncoding::kCp932), random_(seed), stats_(stats),
        pools_(MakePools()), weights_(WeightsOf(mix)) {}

  // Appends one line and its CR LF.
  void MakeLine(std::uint64_t lineNumber, std::string& out) {
    std::size_t target;
    if (lineNumber == kLongLineNumber) {
      target = kLongLineChars;
    } else {
      // 10% empty lines, 50% of 1 to 60 characters, 30% of 60 to 300, 9.9% of 300 to 3000 and 0.1%
      // of 3000 to 20000.
      const std::uint32_t r = random_.Below(1000);
      if (r < 100) target = 0;
      else if (r < 600) target = random_.Between(1, 60);
      else if (r < 900) target = random_.Between(60, 300);
      else if (r < 999) target = random_.Between(300, 3000);
      else target = random_.Between(3000, 20000);
    }
    chars_ = 0;
    while (chars_ < target) AddPiece(out);
    out += "\r\n";
  }

 private:
  void Put(char32_t c, std::string& out) {
    AppendUtf8(c, out);
    ++chars_;
  }
  void PutAscii(const char* text, std::string& out) {
    out += text;
    chars_ += std::strlen(text);
  }

  void AddPiece(std::string& out) {
    std::uint32_t r = random_.Below(1000);
    const Weights& w = weights_;
    if (r < w.ascii) return AddAsciiWord(out);
    // Each weight is subtracted in turn, so r falls into consecutive bands. For mostly Japanese, r
    // = 420 minus 50 is 370, which is not below 350; 370 minus 350 is 20, which is below 150, so a
    // katakana run is added.
    if ((r -= w.ascii) < w.hiragana) return AddRun(pools_.hiragana, 1, 8, out);
    if ((r -= w.hiragana) < w.katakana) return AddRun(pools_.katakana, 2, 8, out);
    if ((r -= w.katakana) < w.kanji) return AddRun(pools_.kanji, 1, 4, out);
    if ((r -= w.kanji) < w.punctuation) return AddRun(pools_.punctuation, 1, 2, out);
    if ((r -= w.punctuation) < w.valid) return AddValidReference(out);
    if ((r -= w.valid) < w.invalid) return AddInvalidReference(out);
    if ((r -= w.invalid) < w.outside) return AddOutsideCharacter(out);
    AddUncarried(out);
  }

  void AddUncarried(std::string& out) {
    char text[24];
    // Always decimal, and counted with the valid references.
    std::snprintf(text, sizeof text, "&#%u;", static_cast<unsigned>(random_.Pick(pools_.uncarried)));
    PutAscii(text, out);
    ++stats_.validReferences;
  }

  void AddRun(const std::vector<char32_t>& pool, std::uint32_t low, std::uint32_t high,
              std::string& out) {
    for (std::uint32_t n = random_.Between(low, high); n > 0; --n)
      Put(random_.Pick(pool), out);
  }

  void AddAsciiWord(std::string& out) {
    static constexpr char kPunctuation[] = ".,:;!?()-/'\"=<>@&";
    // 70% a word of letters, 10% a number, 20% a single punctuation mark, each followed by a space
    // counted as one character.
    const std::uint32_t kind = random_.Below(10);
    if (kind < 7) {
      for (std::uint32_t n = random_.Between(2, 10); n > 0; --n)
        Put(static_cast<char32_t>('a' + random_.Below(26)), out);
    } else if (kind < 8) {
      for (std::uint32_t n = random_.Between(1, 6); n > 0; --n)
        Put(static_cast<char32_t>('0' + random_.Below(10)), out);
    } else {
      // A lone '&' or ';' here and there, as prose has them.
      Put(static_cast<char32_t>(kPunctuation[random_.Below(sizeof kPunctuation - 1)]), out);
    }
    Put(U' ', out);
  }

  char32_t ReferenceValue() {
    // 35% ASCII letters or digits, then 15% hiragana, 10% katakana, 15% kanji, 10% Latin, 8%
    // emoji, 4% half-width kana and 3% other.
    const std::uint32_t r = random_.Below(100);
    if (r < 35) {
      static constexpr char kAlnum[] =
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
      return static_cast<char32_t>(kAlnum[random_.Below(sizeof kAlnum - 1)]);
    }
    if (r < 50) return random_.Pick(pools_.hiragana);
    if (r < 60) return random_.Pick(pools_.katakana);
    if (r < 75) return random_.Pick(pools_.kanji);
    if (r < 85) return random_.Pick(pools_.latin);
    if (r < 93) return random_.Pick(pools_.emoji);
    if (r < 97) return random_.Pick(pools_.halfWidthKana);
    return random_.Pick(pools_.other);
  }

  // One valid reference in one of the forms the decoder reads.
  void AddReference(char32_t value, std::string& out) {
    char text[40];
    const unsigned v = static_cast<unsigned>(value);
    // Eleven spellings chosen evenly; cases 9 and 10 zero-pad to five decimal and eight hex
    // digits.
    switch (random_.Below(11)) {
      case 0: std::snprintf(text, sizeof text, "&#%u;", v); break;
      case 1: std::snprintf(text, sizeof text, "&#x%x;", v); break;
      case 2: std::snprintf(text, sizeof text, "&#x%X;", v); break;
      case 3: std::snprintf(text, sizeof text, "&#X%X;", v); break;
      case 4: std::snprintf(text, sizeof text, "&#0x%X;", v); break;
      case 5: std::snprintf(text, sizeof text, "&#0X%x;", v); break;
      case 6: std::snprintf(text, sizeof text, "&#$%X;", v); break;
      case 7: std::snprintf(text, sizeof text, "&#+%u;", v); break;
      case 8: std::snprintf(text, sizeof text, "&# %u;", v); break;
      case 9: std::snprintf(text, sizeof text, "&#  %05u;", v); break;
      default: std::snprintf(text, sizeof text, "&#x%08X;", v); break;
    }
    PutAscii(text, out);
    ++stats_.validReferences;
  }

  void AddValidReference(std::string& out) { AddReference(ReferenceValue(), out); }

  void AddInvalidReference(std::string& out) {
    static constexpr const char* kInvalid[] = {
        "&#x4G;",      "&#;",           "&amp;",    "&lt;",       "&#-1;",
        "&#x110000;",  "&#2147483648;", "&#12a;",   "&#x;",       "&#  ;",
        "&#+-5;",      "&#0x;",         "&#$;",     "&#x123456789;", "& #65;",
        "&#65 ;",      "&#x 41;",       "&#99999999999;",
    };
    // Each pick counts as one invalid reference, named entities included.
    PutAscii(kInvalid[random_.Below(std::size(kInvalid))], out);
    ++stats_.invalidReferences;
  }

  void AddOutsideCharacter(std::string& out) {
    // 25% tab, 25% half-width kana run, 15% other, 20% Latin and 15% emoji.
    const std::uint32_t r = random_.Below(100);
    if (r < 25) {
      Put(U'\t', out);
    } else if (r < 50) {
      // A run of 1 to 6 characters still counts as one outside character.
      AddRun(pools_.halfWidthKana, 1, 6, out);
    } else if (r < 65) {
      Put(random_.Pick(pools_.other), out);
    } else {
      // CP932 cannot hold these: the ANSI file has them as references.
      const char32_t c = r < 85 ? random_.Pick(pools_.latin) : random_.Pick(pools_.emoji);
      if (ansi_) {
        // In ANSI files these are counted as valid references, not outside characters, because of
        // the early return.
        AddReference(c, out);
        return;
      }
      Put(c, out);
    }
    ++stats_.outsideCharacters;
  }

  bool ansi_;
  Random random_;
  GeneratedFile& stats_;
  Pools pools_;
  Weights weights_;
  std::size_t chars_ = 0;  // in the line being made
};

struct FileCloser {
  // Deleter for GenerateFile's unique_ptr.
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string GenerateUtf8Text(std::uint64_t targetBytes, std::uint64_t seed, TextMix mix) {
  GeneratedFile stats;
  LineMaker maker(FileEncoding::kUtf8, seed, stats, mix);
  // Starts with the UTF-8 BOM; a target of 3 bytes or less yields only the BOM. Lines are added
  // until the size reaches the target, so the text ends with the line that crosses it.
  std::string text = "\xEF\xBB\xBF";
  while (text.size() < targetBytes) maker.MakeLine(stats.lines++, text);
  return text;
}

GeneratedFile GenerateFile(const std::string& path, FileEncoding encoding,
                           std::uint64_t targetBytes, std::uint64_t seed, TextMix mix) {
  GeneratedFile stats;
  LineMaker maker(encoding, seed, stats, mix);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  std::unique_ptr<Iconv> toCp932;
  // Lines are always built as UTF-8 and converted a chunk at a time.
  if (encoding == FileEncoding::kCp932) toCp932 = std::make_unique<Iconv>("CP932", "UTF-8");

  std::string chunk, converted;
  chunk.reserve(kChunkBytes + (1 << 20));
  // The BOM only goes into UTF-8 files.
  if (encoding == FileEncoding::kUtf8) chunk = "\xEF\xBB\xBF";
  bool done = false;
  while (!done) {
    maker.MakeLine(stats.lines, chunk);
    ++stats.lines;
    // The size is known only after conversion, so the check is per line
    // once the chunk is written.
    const bool full = chunk.size() >= kChunkBytes;
    const std::uint64_t pendingEstimate = chunk.size();
    // Lines build up until the chunk is full or, at its unconverted size, would bring the file to
    // the target.
    if (!full && stats.bytes + pendingEstimate < targetBytes) continue;
    const std::string* bytes = &chunk;
    if (toCp932) {
      if (!toCp932->Convert(chunk, converted))
        throw std::runtime_error("a generated line is not CP932 text");
      bytes = &converted;
    }
    if (std::fwrite(bytes->data(), 1, bytes->size(), file.get()) != bytes->size())
      throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    stats.bytes += bytes->size();
    chunk.clear();
    // Judged on bytes actually written, so a CP932 chunk that shrinks in conversion leads to more
    // lines.
    done = stats.bytes >= targetBytes;
  }
  // Released so the deleter does not close it again; fclose's result reports buffered writes that
  // failed.
  if (std::fclose(file.release()) != 0)
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  return stats;
}

}  // namespace refkanji::bench
