/*
 * Times each conversion step on lines held in memory, per text mix, and compares the chosen
 * byte-path kernels with a 16-bit path. For UTF-8, each generated text is split into lines and
 * decoded once, untimed, to build the work-file lines that step 3 reads. Best then times each step
 * over one line set, reusing a single output buffer. The second half does the same for code page
 * 932: the UTF-8 text is first encoded to CP932 to become the source, and SixteenBitCp932 gives
 * the iconv comparison. Rates are MiB of each step's input per second of the best run.
 */
#include "bench/step_throughput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/child_process.h"
#include "bench/text_generator.h"
#include "bytepath/kernel_choice.h"
#include "codec/reference_codec.h"
#include "codec/safe_chars.h"
#include "codec/utf8_form.h"
#include "bytepath/cp932_kernels.h"
#include "platform/posix/iconv_code_page.h"

namespace refkanji::bench {

namespace {

// Divisor that turns byte counts into the MiB shown in sizes and rates.
constexpr double kMiB = 1024.0 * 1024.0;

// Lines of one text, without their CR LF.
struct Lines {
  std::string text;
  // Views into text, so text must not change or move after Split fills them.
  std::vector<std::string_view> lines;
  std::size_t longest = 0;
  std::size_t bytes = 0;  // of the lines, without breaks
};

// Appends rather than resets, so it expects an empty Lines with only text set. A final line
// without CR LF is kept, but a trailing CR LF adds no empty line: "a\r\n\r\nb" gives "a", "", "b",
// and "a\r\n" gives only "a".
void Split(Lines& l) {
  std::string_view rest = l.text;
  while (!rest.empty()) {
    const std::size_t crlf = rest.find("\r\n");
    const std::string_view line = rest.substr(0, crlf);
    l.lines.push_back(line);
    l.longest = std::max(l.longest, line.size());
    l.bytes += line.size();
    // With no CR LF left, the rest is the last line; otherwise skip the line and its two break
    // bytes.
    rest.remove_prefix(crlf == std::string_view::npos ? rest.size() : crlf + 2);
  }
}

// The 16-bit path of one line, as TTwoWayFilter takes it in ANSI mode's
// place: UTF-8 to 16-bit, the leading U+FEFF dropped, the codec, UTF-8.
char* SixteenBit(std::string_view line, bool decode, const SafeChars& safeChars,
                 std::u16string& units, char* out) {
  // Invalid UTF-8 yields nullptr, which Best turns into an exception; units is the caller's
  // scratch and is overwritten on each call.
  if (!DecodeUtf8(line, units)) return nullptr;
  // Only the first line of a generated text carries the BOM that GenerateUtf8Text puts at its
  // start.
  if (!units.empty() && units.front() == u'\uFEFF') units.erase(0, 1);
  // true selects step 1; false selects step 3, where safeChars decides which characters stay as
  // themselves.
  units = decode ? DecodeReferences(std::move(units))
                 : EncodeReferences(std::move(units), safeChars);
  return WriteUtf8(units, out);
}

// The 16-bit path of one line of ANSI mode over iconv's CP932, as
// TTwoWayFilter takes it where the CP932 byte path is not taken.
class SixteenBitCp932 {
 public:
  // Holds a reference to safeChars, so the SafeChars must outlive this object.
  explicit SixteenBitCp932(const SafeChars& safeChars) : safeChars_(safeChars) {}
  char* Decode(std::string_view line, char* out) {
    // CP932 bytes go straight to 16-bit through iconv, with no UTF-8 stage.
    if (!cp932_.ToUtf16(line, units_)) return nullptr;
    return WriteUtf8(DecodeReferences(std::move(units_)), out);
  }
  char* Encode(std::string_view line, char* out) {
    if (!DecodeUtf8(line, units_)) return nullptr;
    if (!units_.empty() && units_.front() == u'\uFEFF') units_.erase(0, 1);
    units_ = EncodeReferences(std::move(units_), safeChars_);
    // The loop takes the returned count as the index of the first unit left unwritten: that unit
    // goes out as a reference and conversion resumes after it.
    std::u16string_view rest = units_;
    for (;;) {
      const std::size_t carried = cp932_.FromUtf16Prefix(rest, bytes_);
      out = std::copy(bytes_.begin(), bytes_.end(), out);
      if (carried >= rest.size()) return out;
      // Cleared first because AppendReference appends to bytes_.
      bytes_.clear();
      AppendReference(rest[carried], bytes_);
      out = std::copy(bytes_.begin(), bytes_.end(), out);
      rest.remove_prefix(carried + 1);
    }
  }

 private:
  const SafeChars& safeChars_;
  // One iconv descriptor per object, reused for every line; units_ and bytes_ are scratch kept
  // between calls.
  posix::IconvCodePage cp932_{"CP932"};
  std::u16string units_;
  std::string bytes_;
};

template <class Step>
double Best(int runs, const Lines& in, char* out, Step step) {
  double best = std::numeric_limits<double>::max();
  for (int r = 0; r < runs; ++r) {
    std::size_t written = 0;
    const double start = MonotonicSeconds();
    for (std::string_view line : in.lines) {
      char* end = step(line, out);
      // A refused line aborts the measurement instead of reporting a rate over part of the text.
      if (!end) throw std::runtime_error("step throughput: a generated line was refused");
      written += static_cast<std::size_t>(end - out);
    }
    best = std::min(best, MonotonicSeconds() - start);
    // written only feeds this note, printed when the lines had bytes but the step wrote none.
    if (written == 0 && in.bytes != 0) std::printf("(nothing written?)\n");
  }
  return best;
}

}  // namespace

void PrintStepThroughput(std::uint64_t bytes, std::uint64_t seed, int runs) {
  const SafeChars& safeChars = InitializeConv();
  // The tier the program would take here, REFKANJI_KERNELS included.
  const char* forced = std::getenv("REFKANJI_KERNELS");
  // An unset variable is passed as an empty string.
  const KernelChoice choice = ChooseUtf8Kernels(forced ? forced : "");
  if (!choice.note.empty()) std::printf("  %s\n", choice.note.c_str());
  const Utf8Kernels& kernels = *choice.kernels;
  struct Text {
    const char* name;
    TextMix mix;
  } const texts[] = {{"mostly ASCII with references", TextMix::kMostlyAscii},
                     {"mostly Japanese", TextMix::kMostlyJapanese},
                     {"mixed", TextMix::kMixed}};
  std::printf("\n  each step alone, in this process, %.0f MiB of lines in memory per text,\n"
              "  MiB/s of the step's input, best of %d (the 16-bit path in brackets),\n"
              "  kernel tier %s:\n",
              static_cast<double>(bytes) / kMiB, runs, TierName(kernels.tier));
  std::printf("  %-30s %-26s %-26s\n", "", "step 1: decode", "step 3: encode");
  for (const Text& t : texts) {
    Lines source;
    // The same seed for each mix, so repeated runs time identical texts.
    source.text = GenerateUtf8Text(bytes, seed, t.mix);
    Split(source);
    // Sized for the longest source line. max(…, 1) keeps the buffer non-empty when every line is
    // empty.
    std::unique_ptr<char[]> out(
        new char[kMaxEncodedBytesPerByte * std::max<std::size_t>(source.longest, 1) * 2]);

    // The work file's lines, as step 1 leaves them, are step 3's input.
    Lines work;
    // Untimed. Each decoded line gets its own CR LF, so the work text splits back into lines the
    // way the program's work file would.
    for (std::string_view line : source.lines) {
      char* end = kernels.decode(line, out.get(), safeChars);
      work.text.append(out.get(), end);
      work.text += "\r\n";
    }
    // Split only after all appends, since growing work.text could move it and leave earlier views
    // dangling.
    Split(work);
    out.reset(new char[kMaxEncodedBytesPerByte * std::max<std::size_t>(work.longest, 1) + 16]);

    // Shared by the decode16 and encode16 lambdas.
    std::u16string units;
    const double decode = Best(runs, source, out.get(), [&](std::string_view l, char* o) {
      return kernels.decode(l, o, safeChars);
    });
    const double decode16 = Best(runs, source, out.get(), [&](std::string_view l, char* o) {
      return SixteenBit(l, true, safeChars, units, o);
    });
    const double encode = Best(runs, work, out.get(), [&](std::string_view l, char* o) {
      return kernels.encode(l, o, safeChars);
    });
    const double encode16 = Best(runs, work, out.get(), [&](std::string_view l, char* o) {
      return SixteenBit(l, false, safeChars, units, o);
    });
    // Bytes per second in MiB, e.g. 64 MiB of input in 0.5 s gives 128. Step 1 is rated on
    // source.bytes, step 3 on work.bytes.
    auto rate = [](std::size_t n, double s) { return static_cast<double>(n) / kMiB / s; };
    char one[40], three[40];
    std::snprintf(one, sizeof one, "%7.0f  [%5.0f]", rate(source.bytes, decode),
                  rate(source.bytes, decode16));
    std::snprintf(three, sizeof three, "%7.0f  [%5.0f]", rate(work.bytes, encode),
                  rate(work.bytes, encode16));
    std::printf("  %-30s %-26s %-26s\n", t.name, one, three);
    std::fflush(stdout);
  }

  // The CP932 byte path on the same texts written in CP932 (references
  // for what the code page cannot carry), beside the 16-bit path over
  // iconv that ANSI mode takes for other code pages.
  const Cp932Kernels& cp932 = *BuiltCp932Kernels(kernels.tier);
  std::printf("\n  the same in ANSI mode on code page 932, each text written in CP932\n"
              "  first (the 16-bit path over iconv in brackets), kernel tier %s:\n",
              TierName(cp932.tier));
  std::printf("  %-30s %-26s %-26s\n", "", "step 1: decode", "step 3: encode");
  for (const Text& t : texts) {
    // Same seed as the UTF-8 table, so these are the same texts before encoding.
    const std::string utf8 = GenerateUtf8Text(bytes, seed, t.mix);
    Lines source;
    {
      // Scoped so the UTF-8 copy and its buffer are freed before the timings.
      Lines lines;
      lines.text = utf8;
      Split(lines);
      std::unique_ptr<char[]> out(
          new char[kMaxCp932EncodedBytesPerByte * std::max<std::size_t>(lines.longest, 1)]);
      for (std::string_view line : lines.lines) {
        // The CP932 text is made by the kernel under test, with references for what the code page
        // cannot carry.
        char* end = cp932.encode(line, out.get(), safeChars);
        source.text.append(out.get(), end);
        source.text += "\r\n";
      }
    }
    Split(source);
    std::unique_ptr<char[]> out(
        new char[kMaxDecodedBytesPerCp932Byte * std::max<std::size_t>(source.longest, 1)]);
    // Decoded once, untimed, to give step 3 its input as step 1 would leave it.
    Lines work;
    for (std::string_view line : source.lines) {
      char* end = cp932.decode(line, out.get(), safeChars);
      work.text.append(out.get(), end);
      work.text += "\r\n";
    }
    Split(work);
    out.reset(new char[kMaxCp932EncodedBytesPerByte * std::max<std::size_t>(work.longest, 1) + 16]);

    // One iconv object serves both 16-bit timings, so its descriptor and scratch carry over
    // between lines and runs.
    SixteenBitCp932 iconv(safeChars);
    const double decode = Best(runs, source, out.get(), [&](std::string_view l, char* o) {
      return cp932.decode(l, o, safeChars);
    });
    const double decode16 = Best(runs, source, out.get(), [&](std::string_view l, char* o) {
      return iconv.Decode(l, o);
    });
    const double encode = Best(runs, work, out.get(), [&](std::string_view l, char* o) {
      return cp932.encode(l, o, safeChars);
    });
    const double encode16 = Best(runs, work, out.get(), [&](std::string_view l, char* o) {
      return iconv.Encode(l, o);
    });
    auto rate = [](std::size_t n, double s) { return static_cast<double>(n) / kMiB / s; };
    char one[40], three[40];
    std::snprintf(one, sizeof one, "%7.0f  [%5.0f]", rate(source.bytes, decode),
                  rate(source.bytes, decode16));
    std::snprintf(three, sizeof three, "%7.0f  [%5.0f]", rate(work.bytes, encode),
                  rate(work.bytes, encode16));
    std::printf("  %-30s %-26s %-26s\n", t.name, one, three);
    std::fflush(stdout);
  }
}

}  // namespace refkanji::bench
