#include "textio/text_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "bytepath/kernels/plain/byte_scan.h"
#include "codec/cp932_table.h"
#include "textio/byte_block.h"
#include "messages/file_subject.h"
#include "messages/texts.h"

namespace refkanji {

namespace {
constexpr std::size_t kInitialBuffer = 256 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

TextReader::TextReader(Platform& platform, const ByteString& path, bool utf8,
                       LineBreakFinder findLineBreak)
    : TextReader(platform, path, utf8, findLineBreak, [&] { return platform.OpenRead(path); }) {}

TextReader::TextReader(Platform& platform, const ByteString& path, bool utf8,
                       LineBreakFinder findLineBreak,
                       const std::function<std::unique_ptr<FileHandle>()>& open)
    : platform_(platform),
      path_(path),
      file_(NamingFile(platform, path, texts::kStandardInput, open)),
      utf8_(utf8),
      findLineBreak_(findLineBreak) {
  buffer_.MakeRoom(kInitialBuffer);
}

bool TextReader::Refill() {
  if (atEnd_) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buffer_.capacity()) {
    buffer_.SetEnd(buffer_.data() + end_);  // kept as the capacity grows
    buffer_.MakeRoom(end_);
  }
  const std::size_t got = NamingFile(platform_, path_, texts::kStandardInput, [&] {
    return file_->Read(buffer_.data() + end_, buffer_.capacity() - end_);
  });
  if (got == 0) atEnd_ = true;
  end_ += got;
  return got != 0;
}

bool TextReader::ReadLine(std::string_view& line) {
  std::size_t checked = 0;  // bytes after pos_ known to hold no break
  for (;;) {
    const char* const base = buffer_.data();
    const char* const start = base + pos_;
    const char* const stop = base + end_;
    const char* const brk = findLineBreak_(start + checked, stop);
    const char* lineEnd = nullptr;
    std::size_t breakSize = 0;
    // A CR last in the buffer may be the start of a CR LF, unless the
    // file ends there.
    if (brk != stop && (*brk == '\n' || brk + 1 < stop || atEnd_)) {
      lineEnd = brk;
      breakSize = (*brk == '\r' && brk + 1 < stop && brk[1] == '\n') ? 2 : 1;
    } else if (brk == stop && atEnd_) {
      if (pos_ == end_) return false;
      lineEnd = stop;  // a last line without a break
    }
    if (lineEnd) {
      line = std::string_view(start, lineEnd - start);
      pos_ = static_cast<std::size_t>(lineEnd - base) + breakSize;
      ++lineNumber_;
      // A UTF-8 file of nothing but its byte-order mark has no line.
      if (utf8_ && lineNumber_ == 1 && breakSize == 0 && line == kByteOrderMark) {
        lineNumber_ = 0;
        return false;
      }
      return true;
    }
    // No break decided in the bytes at hand: read more behind them.
    checked = static_cast<std::size_t>(brk - start);
    Refill();
  }
}

namespace {

// Where the last byte of line[from, to) that is `a` or `b` lies; `to`
// when there is none. Eight bytes at a time where none is: a line longer
// than a block is searched through.
std::size_t LastOfEither(const char* line, std::size_t from, std::size_t to, char a, char b) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(line);
  std::size_t i = to;
  while (i - from >= 8) {
    const std::uint64_t word = byte_scan::Load8(bytes + i - 8);
    if ((byte_scan::AnyEqual(word, static_cast<unsigned char>(a)) |
         byte_scan::AnyEqual(word, static_cast<unsigned char>(b))) != 0)
      break;
    i -= 8;
  }
  for (; i > from; --i)
    if (line[i - 1] == a || line[i - 1] == b) return i - 1;
  return to;
}

// Where the last whole line of block[0, size) ends, searching back no
// further than `from`; 0 when no break there is decided yet. A CR as the
// very last byte may still be the start of a CR LF, unless the file ends.
std::size_t EndOfWholeLines(const char* block, std::size_t size, std::size_t from, bool atEnd) {
  if (atEnd) return size;
  if (size == from) return 0;
  if (block[size - 1] == '\n') return size;
  const std::size_t last = LastOfEither(block, from, size - 1, '\n', '\r');
  return last == size - 1 ? 0 : last + 1;
}

// How many times a block's size a line may grow before it is handed on
// in parts.
constexpr std::size_t kLongLineBlocks = 4;

// A byte behind which a line may be cut: see CutInLine.
bool EndsAPart(unsigned char c) {
  switch (c) {
    case '!': case '"': case '%': case '\'': case '(': case ')': case '*': case ',':
    case '.': case '/': case ':': case '<': case '=': case '>': case '?':
      return true;
    default:
      // Control characters, but no blank, TAB or line break.
      return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
  }
}

// Goes through the CP932 characters from `from`, where one starts, to
// `to` (or one byte past it, for a pair that it cuts), keeping the last
// place between two characters beyond ASCII where the second starts with
// a byte C2..F4 but EF (see LineCutScan).
void WalkCp932(const char* line, std::size_t from, std::size_t to, LineCutScan& scan) {
  std::size_t at = from;
  while (at < to) {
    const auto b = static_cast<unsigned char>(line[at]);
    if (b < 0x80) {
      scan.wideBefore = false;
      ++at;
      continue;
    }
    if (scan.wideBefore && b >= 0xC2 && b <= 0xF4 && b != 0xEF && at > scan.lastCut)
      scan.lastCut = at;
    scan.wideBefore = true;
    at += cp932::IsLeadByte(b) ? 2 : 1;
  }
  scan.nextChar = at;
}

// Scans on through line[0, size) from where `scan` stopped, for the last
// place to cut there, or 0, byte by byte from reference to reference.
std::size_t ScanOn(const char* line, std::size_t size, LineCutScan& scan) {
  std::size_t at = scan.scanned;
  while (at < size) {
    if (scan.inReference) {
      const void* const close = std::memchr(line + at, ';', size - at);
      if (!close) {
        at = size;
        break;
      }
      at = static_cast<std::size_t>(static_cast<const char*>(close) - line) + 1;
      scan.inReference = false;
      scan.wideBefore = false;
      continue;
    }
    // Outside a reference up to the next "&": the last place there.
    const void* const amp = std::memchr(line + at, '&', size - at);
    const std::size_t next = amp ? static_cast<std::size_t>(static_cast<const char*>(amp) - line)
                                 : size;
    for (std::size_t cut = std::min(next, size - 1); cut >= std::max<std::size_t>(at, 1); --cut) {
      const auto before = static_cast<unsigned char>(line[cut - 1]);
      const auto after = static_cast<unsigned char>(line[cut]);
      if ((EndsAPart(before) && after < 0x80) ||
          (scan.utf8 && before >= 0x80 && after >= 0xC2 && after != 0xEF)) {
        scan.lastCut = cut;
        break;
      }
    }
    if (scan.cp932) WalkCp932(line, std::max(scan.nextChar, at), next, scan);
    if (next + 1 >= size) {  // no "&", or one whose next byte is not read yet
      at = next;
      break;
    }
    scan.inReference = line[next + 1] == '#';
    at = next + (scan.inReference ? 2 : 1);
    scan.wideBefore = false;
  }
  scan.scanned = at;
  return scan.lastCut;
}

}  // namespace

std::size_t CutInLine(const char* line, std::size_t size, LineCutScan& scan) {
  // Behind a ";" no reference is open and a character starts (";" is no
  // CP932 trail byte), so the bytes between two ";" scan as from a line's
  // start. They are scanned from the last ";" back, and the first place
  // found is the last of all; only the bytes before the first ";" need
  // the scan where it stopped. Each byte is scanned once either way, and
  // mostly only those behind the last place.
  std::optional<LineCutScan> atSize;  // the scan as it stands at `size`
  std::size_t end = size;             // the bytes from here on are scanned
  std::size_t searchEnd = size;       // a ";" is sought before here
  for (;;) {
    const std::size_t semicolon = LastOfEither(line, scan.scanned, searchEnd, ';', ';');
    if (semicolon == searchEnd) break;
    LineCutScan part;
    part.utf8 = scan.utf8;
    part.cp932 = scan.cp932;
    part.scanned = part.nextChar = semicolon + 1;
    ScanOn(line, end, part);
    if (!atSize) atSize = part;
    end = semicolon + 1;
    searchEnd = semicolon;
    if (part.lastCut != 0) {
      atSize->lastCut = part.lastCut;
      scan = *atSize;
      return scan.lastCut;
    }
  }
  const std::size_t cut = ScanOn(line, end, scan);
  if (atSize) {
    atSize->lastCut = cut;
    scan = *atSize;
  }
  return cut;
}

bool TextReader::ReadLines(ByteBlock& block, std::size_t atLeast) {
  atLeast = std::max<std::size_t>(atLeast, 1);
  const std::size_t longLine = kLongLineBlocks * atLeast;
  LineCutScan cutScan;
  cutScan.utf8 = utf8_;
  cutScan.cp932 = cp932_;
  blockEndsInLine_ = false;
  block.Clear();
  // What the last call read beyond its last whole line comes first. The
  // capacity is reserved at once, with some to spare for a longer rest
  // next time: fresh memory costs more to touch than to convert.
  const std::size_t carried = end_ - pos_;
  block.MakeRoom(std::max(carried, atLeast / 4) + atLeast);
  block.Append(buffer_.data() + pos_, carried);
  pos_ = end_ = 0;
  std::size_t searched = 0;  // no break is decided before this
  std::size_t cut = 0;
  for (;;) {
    while (!atEnd_ && block.size() < atLeast) {
      const std::size_t want = atLeast - block.size();
      char* const at = block.MakeRoom(want);
      const std::size_t got = NamingFile(platform_, path_, texts::kStandardInput,
                                         [&] { return file_->Read(at, want); });
      if (got == 0) atEnd_ = true;
      block.SetEnd(at + got);
    }
    cut = EndOfWholeLines(block.data(), block.size(), searched, atEnd_);
    if (cut != 0 || atEnd_) break;
    if (block.size() >= longLine) {
      cut = CutInLine(block.data(), block.size(), cutScan);
      blockEndsInLine_ = cut != 0;
      if (blockEndsInLine_) break;
    }
    // One line longer than the block so far: read on.
    searched = block.size() == 0 ? 0 : block.size() - 1;
    atLeast = block.size() + std::max<std::size_t>(atLeast, 64 * 1024);
  }
  const std::size_t rest = block.size() - cut;
  if (rest > buffer_.capacity()) {
    buffer_.Clear();
    buffer_.MakeRoom(rest);
  }
  std::memcpy(buffer_.data(), block.data() + cut, rest);
  end_ = rest;
  block.Truncate(cut);
  const bool first = !blockRead_;
  blockRead_ = true;
  // A UTF-8 file of nothing but its byte-order mark has no line.
  if (utf8_ && first && atEnd_ && block.view() == kByteOrderMark) return false;
  return block.size() != 0;
}

void TextReader::Close() {
  NamingFile(platform_, path_, texts::kStandardInput, [&] { file_->Close(); });
}

}  // namespace refkanji
