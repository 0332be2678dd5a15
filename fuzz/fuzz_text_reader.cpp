// The line reader, against a plain splitter of the same bytes, with the
// file handed over in reads of many different sizes; and the same lines
// taken in blocks (ReadLines, split by ForEachLine) of a size picked by
// the read-size byte.
//
// Input: a flag byte, a read-size byte, two bytes of padding length, then
// the file's bytes.
//   flag bit 0: UTF-8 mode (a file of just the byte-order mark has no line)
//   flag bits 1-2, when bits 3-4 are both set: padding put before the
//     bytes, so that they land around the end of the reader's first buffer
//     (256 KiB): none, one long line, LF lines, CR lines. Kept to one
//     input in eight, as such runs are slow.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bytepath/kernels/plain/utf8_plain.h"
#include "fuzz/fuzz_support.h"
#include "textio/byte_block.h"
#include "textio/line_split.h"
#include "textio/text_reader.h"

namespace {

using refkanji::ByteString;

// How many bytes each Read hands over, at most; never 0 before the end.
class ReadSizes {
 public:
  ReadSizes(unsigned selector, bool large) : selector_(selector), large_(large), state_(selector) {}
  std::size_t Next() {
    const std::size_t scale = large_ ? 4093 : 1;
    switch (selector_ % 4) {
      case 0: return ((selector_ >> 2) + 1) * scale;
      case 1: return SIZE_MAX;
      case 2:
        state_ = state_ * 1103515245u + 12345u;
        return ((state_ >> 16) % (large_ ? 70000 : 17)) + 1;
      default: return (++count_ % 5 + 1) * scale;
    }
  }

 private:
  unsigned selector_;
  bool large_;
  std::uint32_t state_;
  std::size_t count_ = 0;
};

class MemoryFile : public refkanji::FileHandle {
 public:
  MemoryFile(std::string_view content, ReadSizes sizes) : content_(content), sizes_(sizes) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    FUZZ_CHECK(!closed_);
    const std::size_t n = std::min({size, sizes_.Next(), content_.size() - pos_});
    std::memcpy(buffer, content_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  void Write(const char*, std::size_t) override { throw std::logic_error("read only"); }
  void Close() override { closed_ = true; }

 private:
  std::string_view content_;
  ReadSizes sizes_;
  std::size_t pos_ = 0;
  bool closed_ = false;
};

// Only OpenRead is reached by the reader; everything else is unused here.
class MemoryPlatform : public refkanji::Platform {
 public:
  MemoryPlatform(std::string_view content, ReadSizes sizes) : content_(content), sizes_(sizes) {}

  std::unique_ptr<refkanji::FileHandle> OpenRead(const ByteString& path) override {
    FUZZ_CHECK(path == "in.txt");
    return std::make_unique<MemoryFile>(content_, sizes_);
  }

  refkanji::ProgramArguments Arguments() override { return refkanji::ArgumentList{}; }
  ByteString ReadProfileString(const ByteString&, const ByteString&, const ByteString&,
                               const ByteString& fallback, std::size_t) override {
    return fallback;
  }
  refkanji::EditorSources EditorCommandSources() override { return {}; }
  refkanji::EditorHabits Habits() override { return {}; }
  ByteString TempDirectory() override { return ""; }
  char PathSeparator() override { return '/'; }
  refkanji::LocalTime Now() override { return {}; }
  std::unique_ptr<refkanji::FileHandle> OpenWorkFile(const ByteString&) override { Unused(); }
  std::unique_ptr<refkanji::FileHandle> CreateWorkFile(const ByteString&) override { Unused(); }
  std::unique_ptr<refkanji::WriteBackFile> OpenWriteBack(const ByteString&) override {
    Unused();
  }
  bool CreateExclusive(const ByteString&) override { Unused(); }
  void CheckWritable(const ByteString&) override { Unused(); }
  void Delete(const ByteString&) override { Unused(); }
  refkanji::FileIdentity Identify(const ByteString&) override { Unused(); }
  bool AnsiToUtf16(std::string_view, std::u16string&) override { Unused(); }
  bool Utf16ToAnsi(std::u16string_view, std::string&) override { Unused(); }
  std::unique_ptr<refkanji::ProcessHandle> StartProcess(const refkanji::EditorCommand&,
                                                        std::string&) override {
    Unused();
  }
  void DispatchMessages() override {}
  void ShowErrorBox(const std::string&) override {}
  void ShowMessage(const std::string&) override {}
  refkanji::Answer AskToContinue(const std::string&) override { Unused(); }
  std::string DisplayPath(const ByteString& path) override { return path; }

 private:
  [[noreturn]] static void Unused() { throw std::logic_error("not used by the reader"); }
  std::string_view content_;
  ReadSizes sizes_;
};

// Lines end at LF, CR LF or a lone CR; a last line without a break counts
// when it holds a byte.
std::vector<std::string_view> ModelLines(std::string_view text, bool utf8) {
  std::vector<std::string_view> lines;
  if (utf8 && text == "\xEF\xBB\xBF") return lines;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.push_back(text.substr(start, i - start));
      i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void CheckReader(std::string_view content, bool utf8, ReadSizes sizes,
                 const std::vector<std::string_view>& expected, refkanji::LineBreakFinder finder) {
  MemoryPlatform platform(content, sizes);
  refkanji::TextReader reader(platform, "in.txt", utf8, finder);
  std::size_t count = 0;
  std::string_view line;
  while (reader.ReadLine(line)) {
    FUZZ_CHECK(count < expected.size());
    FUZZ_CHECK(line == expected[count]);
    ++count;
    FUZZ_CHECK(reader.LineNumber() == count);
  }
  FUZZ_CHECK(count == expected.size());
  FUZZ_CHECK(!reader.ReadLine(line));  // the end stays the end
  reader.Close();
}

void CheckBlocks(std::string_view content, bool utf8, ReadSizes sizes, std::size_t blockBytes,
                 const std::vector<std::string_view>& expected, refkanji::LineBreakFinder finder) {
  MemoryPlatform platform(content, sizes);
  refkanji::TextReader reader(platform, "in.txt", utf8, finder);
  refkanji::ByteBlock block;
  std::size_t count = 0;
  while (reader.ReadLines(block, blockBytes)) {
    FUZZ_CHECK(block.size() != 0);
    refkanji::ForEachLine(block.view(), finder, [&](std::string_view line) {
      FUZZ_CHECK(count < expected.size());
      FUZZ_CHECK(line == expected[count]);
      ++count;
      return true;
    });
  }
  FUZZ_CHECK(count == expected.size());
  FUZZ_CHECK(!reader.ReadLines(block, blockBytes));  // the end stays the end
  reader.Close();
}

// Every kernel tier the processor runs; the others are named at the start.
std::vector<const refkanji::Utf8Kernels*> gTiers;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gTiers = refkanji::fuzz::RunnableTiers("fuzz_text_reader");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const bool utf8 = data[0] & 1;
  const unsigned padding = (data[0] & 0x18) == 0x18 ? (data[0] >> 1) & 3 : 0;
  const unsigned selector = data[1];
  const std::string_view body(reinterpret_cast<const char*>(data) + 4, size - 4);

  std::string content;
  if (padding != 0) {
    // Ends within 2 KiB either side of the first buffer's end.
    const std::size_t length = 256 * 1024 - 2048 + ((data[2] << 8 | data[3]) % 4096);
    content.reserve(length + body.size());
    while (content.size() < length) {
      if (padding == 1) content.append(length - content.size(), 'a');
      else content.append(509, 'b').push_back(padding == 2 ? '\n' : '\r');
    }
    content.resize(length);
  }
  content.append(body);

  const auto expected = ModelLines(content, utf8);
  const bool large = padding != 0;
  // The reader splits with one tier's finder, a different one from input
  // to input.
  const refkanji::LineBreakFinder finder = gTiers[selector % gTiers.size()]->findLineBreak;
  CheckReader(content, utf8, ReadSizes(selector, large), expected, finder);
  // And at one extreme: a byte a read, or (padded) all the reader asks for.
  CheckReader(content, utf8, ReadSizes(large ? 1 : 0, large), expected, finder);
  // The break scans of every tier against the byte loop: over the whole
  // content, and from each of the first 64 starts over a stretch of some
  // vector steps (the whole content from each would be slow for padded
  // inputs).
  auto checkScans = [](const char* begin, const char* end) {
    const char* const expected = refkanji::FindLineBreakByBytes(begin, end);
    for (const refkanji::Utf8Kernels* k : gTiers) FUZZ_CHECK(k->findLineBreak(begin, end) == expected);
  };
  checkScans(content.data(), content.data() + content.size());
  for (std::size_t from = 0; from < std::min<std::size_t>(content.size(), 64); ++from) {
    const char* const begin = content.data() + from;
    checkScans(begin, begin + std::min<std::size_t>(content.size() - from, 200));
  }
  const std::size_t blockBytes = large ? (selector + 1) * 1024 : selector % 37 + 1;
  CheckBlocks(content, utf8, ReadSizes(selector >> 3, large), blockBytes, expected, finder);
  return 0;
}
