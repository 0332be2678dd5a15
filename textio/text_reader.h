// Reads a text file line by line, streaming through one buffer that
// grows only to hold the longest line.
//
// A line ends at LF, at CR LF, or at a CR not followed by LF; the break
// belongs to no line. A last line without a break is a line. Every other
// byte, NUL and Ctrl-Z included, is text.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "bytepath/utf8_kernels.h"
#include "platform/platform.h"
#include "textio/byte_block.h"

namespace refkanji {

class ByteBlock;

class TextReader {
 public:
  // Opens `path` (empty: the standard input). `utf8` makes a file that
  // holds nothing but the UTF-8 byte-order mark a file of no lines.
  // `findLineBreak` is the kernel tier's (Utf8Kernels::findLineBreak).
  TextReader(Platform& platform, const ByteString& path, bool utf8,
             LineBreakFinder findLineBreak);
  // The same, with the file opened by `open` (e.g. the checked opening
  // of the work file); `path` names it in failures.
  TextReader(Platform& platform, const ByteString& path, bool utf8, LineBreakFinder findLineBreak,
             const std::function<std::unique_ptr<FileHandle>()>& open);

  // The next line, valid until the next call; false at the end.
  bool ReadLine(std::string_view& line);
  // The next run of whole lines, at least `atLeast` bytes of them unless
  // the file ends sooner, in `block` (its old content replaced), for
  // ForEachLine to split; false at the end. Read straight into `block`,
  // so that a block may be handed on while the next is read. Not to be
  // mixed with ReadLine, and LineNumber does not count these lines.
  //
  // A line much longer than `atLeast` is handed on in parts, so that
  // memory stays flat whatever the longest line: a block then ends inside
  // the line (BlockEndsInLine), at a place where nothing can be cut apart
  // (see CutInLine). A line with no such place comes whole.
  bool ReadLines(ByteBlock& block, std::size_t atLeast);
  // Whether the last block ReadLines gave ends inside a line, which the
  // next block goes on with.
  bool BlockEndsInLine() const { return blockEndsInLine_; }
  // The text is in code page 932: a line too long for a block may then
  // also be cut between two of its characters beyond ASCII (LineCutScan).
  void CutBetweenCp932Characters() { cp932_ = true; }
  // 1 for the first line read.
  std::size_t LineNumber() const { return lineNumber_; }
  // The finder it splits lines with, for ForEachLine.
  LineBreakFinder FindsLineBreaksWith() const { return findLineBreak_; }
  void Close();

 private:
  // Keeps the unread bytes, grows the capacity if full, reads more.
  // False at the end.
  bool Refill();

  Platform& platform_;
  ByteString path_;  // for the failures' messages
  std::unique_ptr<FileHandle> file_;
  bool utf8_;
  bool cp932_ = false;
  LineBreakFinder findLineBreak_;
  // Not filled when made: in block mode it only ever holds the rest of a
  // line, and a fresh page costs more to touch than to read into.
  ByteBlock buffer_;
  std::size_t pos_ = 0;  // first unread byte
  std::size_t end_ = 0;  // end of the bytes read
  bool atEnd_ = false;   // the file has no more bytes
  std::size_t lineNumber_ = 0;
  bool blockRead_ = false;  // ReadLines has handed out bytes
  bool blockEndsInLine_ = false;
};

// Where a line may be cut into parts that convert on their own as the
// whole line does, in every mode and direction: outside every reference
// (from "&#" to the first ";" after it, whatever lies between), behind an
// ASCII byte below 0x40 that is no part of a reference's syntax (so it is
// no trail byte of CP932 nor part of a UTF-8 sequence, and no two
// references to a surrogate pair are cut apart), in front of an ASCII
// byte (so no part starts with a byte-order mark or a trail byte). In
// UTF-8 text, also between two characters beyond ASCII, in front of any
// lead byte but EF (which starts U+FEFF). In CP932 text, also between two
// characters beyond ASCII, found from the line's start, where the second
// starts with a byte C2..F4 but EF: were the text UTF-8 after all, that
// is where a UTF-8 character starts too, so the check whether a source
// meant for the code page is UTF-8 sees whole characters in every part.
struct LineCutScan {
  bool utf8 = false;
  bool cp932 = false;
  std::size_t scanned = 0;    // bytes of the line looked at so far
  bool inReference = false;   // an "&#" before them has no ";" yet
  std::size_t lastCut = 0;    // the last place found; 0: none
  std::size_t nextChar = 0;   // CP932: where the next character starts
  bool wideBefore = false;    // CP932: the character before it is beyond ASCII
};
// Looks on through line[0, size) from where `scan` stopped, a line that
// starts outside any reference; the last place to cut, or 0.
std::size_t CutInLine(const char* line, std::size_t size, LineCutScan& scan);

}  // namespace refkanji
