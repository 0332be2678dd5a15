// Converts a text file line by line on every core: the file is read in
// blocks of whole lines, each block is converted on a worker thread, and
// the results are written in the file's order. Reading and writing stay
// on the calling thread, which converts blocks too while it would
// otherwise wait; the workers only run the conversion, which must be a
// pure function of the line.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace refkanji {

class SafeChars;
class TextReader;
class TextWriter;

// Writes one converted line at `out`, which has a capacity of
// `capacityPerByte` (given to Run) bytes for each byte of the line, with
// the repertoire `safeChars`, and returns the end; null when the line is
// refused. The byte path's steps are such functions (Utf8Step).
using LineFunction = char* (*)(std::string_view line, char* out, const SafeChars& safeChars);

// How each line is converted. Where a line is refused only by a check of
// its bytes that a block of lines passes exactly when each of its lines
// does, that check may be made once for a whole block: `blockPasses`
// tells that it passed (false may also mean that it was not made), and
// `passedLine` then converts each line of the block without checking it
// again. The other blocks go line by line through `line`.
struct LineConversion {
  LineConversion(LineFunction line, const SafeChars& safeChars)
      : line(line), safeChars(&safeChars) {}
  LineConversion(LineFunction line, bool (*blockPasses)(std::string_view block),
                 LineFunction passedLine, const SafeChars& safeChars)
      : line(line), blockPasses(blockPasses), passedLine(passedLine), safeChars(&safeChars) {}
  LineFunction line;
  bool (*blockPasses)(std::string_view block) = nullptr;
  LineFunction passedLine = nullptr;
  const SafeChars* safeChars;
};

struct LineBlockOptions {
  unsigned workers = 0;  // threads that convert, the calling one included; 0: one per core
  std::size_t blockBytes = 256 * 1024;
  MemoryPrefault prefault = nullptr;  // for the blocks' buffers: see Platform::BlockMemoryPrefault
};

class LineBlockConverter {
 public:
  explicit LineBlockConverter(LineBlockOptions options = {});
  ~LineBlockConverter();
  LineBlockConverter(const LineBlockConverter&) = delete;
  LineBlockConverter& operator=(const LineBlockConverter&) = delete;

  // Writes every line of `in`, converted and followed by CR LF, to `out`.
  // Returns 0, or the number (from 1) of the first line refused; the
  // lines before it are written, nothing after. The blocks are split
  // into lines by the reader's line-break finder. `readBlock`, when
  // given, sees each block of whole lines as it is read, in the file's
  // order, on the calling thread; what it throws ends the run as a
  // failure to read there would.
  std::size_t Run(TextReader& in, TextWriter& out, const LineConversion& convert,
                  std::size_t capacityPerByte,
                  const std::function<void(std::string_view block)>& readBlock = nullptr);

 private:
  struct Jobs;
  LineBlockOptions options_;
  // Kept from one run to the next: touching fresh memory costs more
  // than the conversion of what it holds.
  std::unique_ptr<Jobs> jobs_;
};

}  // namespace refkanji
