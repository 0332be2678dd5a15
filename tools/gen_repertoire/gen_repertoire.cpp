// Writes codec/repertoire_fill.cpp: the codes that go back to the source
// file as themselves, in fill order.
//
//   1. single bytes 0x20..0x7E as ASCII, except 0x5C, which the Japanese
//      single-byte set holds as the yen sign (U+00A5);
//   2. U+203E, the Japanese single-byte set's overline at 0x7E;
//   3. every assigned cell of JIS X 0208, row by row, cell by cell, as
//      glibc's EUC-JP converter decodes it; row 1 cell 32 is put right to
//      U+005C (glibc gives the fullwidth U+FF3C there).
//
// The program checks the result against the known shape of the set (cells
// per row, total, sum of codes, members per 256-code page) and writes
// nothing if anything differs, so a glibc with other tables cannot slip a
// changed set in unnoticed.
//
// Build and run from the repository root (needs glibc's iconv and its
// EUC-JP gconv module; the locale plays no part):
//
//   g++ -std=c++20 -O2 tools/gen_repertoire/gen_repertoire.cpp -o /tmp/gen_repertoire
//   /tmp/gen_repertoire codec/repertoire_fill.cpp
//
// With no argument the file goes to standard output.

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRows = 94;
constexpr int kCells = 94;

// The assigned cells of each row as [first, last] runs. Decoders that know
// vendor extensions (NEC row 13, IBM rows 89..92, user rows 85..94) decode
// more cells than this; those are left out on purpose.
struct Run {
  int row, first, last;
};
constexpr Run kAssigned[] = {
    {1, 1, 94},                                          // symbols
    {2, 1, 14}, {2, 26, 33}, {2, 42, 48}, {2, 60, 74},   // symbols
    {2, 82, 89}, {2, 94, 94},                            //
    {3, 16, 25}, {3, 33, 58}, {3, 65, 90},               // digits, Latin
    {4, 1, 83},                                          // hiragana
    {5, 1, 86},                                          // katakana
    {6, 1, 24}, {6, 33, 56},                             // Greek
    {7, 1, 33}, {7, 49, 81},                             // Cyrillic
    {8, 1, 32},                                          // box drawing
};

bool IsAssigned(int row, int cell) {
  if (row >= 16 && row <= 46) return true;  // level-1 kanji
  if (row == 47) return cell <= 51;
  if (row >= 48 && row <= 83) return true;  // level-2 kanji
  if (row == 84) return cell <= 6;
  for (const Run& run : kAssigned)
    if (run.row == row && cell >= run.first && cell <= run.last) return true;
  return false;
}

// Cells per row the set must have; every row not named has none.
int ExpectedCells(int row) {
  static constexpr int kSymbolRows[8] = {94, 53, 62, 83, 86, 48, 66, 32};
  if (row >= 1 && row <= 8) return kSymbolRows[row - 1];
  if (row >= 16 && row <= 46) return 94;
  if (row == 47) return 51;
  if (row >= 48 && row <= 83) return 94;
  if (row == 84) return 6;
  return 0;
}

// Members per 256-code page (code div 256); pages 4E..9F are counted as
// one group, every page not named has none.
struct PageCount {
  int page, count;
};
constexpr PageCount kPages[] = {
    {0x00, 107}, {0x03, 48}, {0x04, 66},  {0x20, 16}, {0x21, 8},
    {0x22, 32},  {0x23, 1},  {0x25, 44},  {0x26, 7},  {0x30, 199},
    {0xFF, 91},
};
constexpr int kIdeographPageCount = 6356;  // pages 4E..9F together

constexpr std::size_t kTotal = 6975;
constexpr std::uint64_t kSum = 198227200;

int failures = 0;

void Fail(const char* format, int a = 0, int b = 0, int c = 0) {
  std::fprintf(stderr, "gen_repertoire: ");
  std::fprintf(stderr, format, a, b, c);
  std::fputc('\n', stderr);
  ++failures;
}

// Decodes one two-byte EUC-JP code. Returns the BMP code, or -1 when the
// converter rejects the bytes or gives anything but one BMP character.
long DecodeCell(iconv_t cd, int row, int cell) {
  char in[2] = {static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
  unsigned char out[16];
  char* in_ptr = in;
  std::size_t in_left = sizeof in;
  char* out_ptr = reinterpret_cast<char*>(out);
  std::size_t out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // fresh state per cell
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1))
    return -1;
  if (in_left != 0 || sizeof out - out_left != 2) return -1;
  long code = out[0] | (out[1] << 8);
  if (code >= 0xD800 && code <= 0xDFFF) return -1;
  return code;
}

struct Row {
  int number;
  std::vector<char16_t> codes;
};

void WriteLines(std::FILE* f, const std::vector<char16_t>& codes) {
  constexpr std::size_t kPerLine = 8;
  for (std::size_t i = 0; i < codes.size(); i += kPerLine) {
    std::fputs("   ", f);
    for (std::size_t j = i; j < std::min(codes.size(), i + kPerLine); ++j)
      std::fprintf(f, " 0x%04X,", static_cast<unsigned>(codes[j]));
    std::fputc('\n', f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: gen_repertoire [OUTPUT]\n");
    return 2;
  }

  // UTF-16LE rather than WCHAR_T: fixed byte order, no byte order mark.
  iconv_t cd = iconv_open("UTF-16LE", "EUC-JP");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "gen_repertoire: iconv_open(UTF-16LE, EUC-JP): %s\n",
                 std::strerror(errno));
    return 1;
  }

  std::vector<char16_t> single_bytes;
  for (int byte = 0x20; byte <= 0x7E; ++byte)
    single_bytes.push_back(byte == 0x5C ? u'\u00A5' : static_cast<char16_t>(byte));

  std::vector<Row> rows;
  for (int row = 1; row <= kRows; ++row) {
    Row decoded{row, {}};
    for (int cell = 1; cell <= kCells; ++cell) {
      long code = DecodeCell(cd, row, cell);
      if (!IsAssigned(row, cell)) {
        if (code >= 0)
          std::fprintf(stderr,
                       "gen_repertoire: note: row %d cell %d (U+%04lX) is an "
                       "extension, left out\n",
                       row, cell, code);
        continue;
      }
      if (code < 0) {
        Fail("row %d cell %d does not decode to one BMP character", row, cell);
        continue;
      }
      if (row == 1 && cell == 32) {
        if (code != 0xFF3C && code != 0x005C)
          Fail("row 1 cell 32 decodes to U+%04X, not U+FF3C or U+005C",
               static_cast<int>(code));
        code = 0x005C;  // REVERSE SOLIDUS, not its fullwidth form
      }
      decoded.codes.push_back(static_cast<char16_t>(code));
    }
    if (static_cast<int>(decoded.codes.size()) != ExpectedCells(row))
      Fail("row %d has %d cells, expected %d", row,
           static_cast<int>(decoded.codes.size()), ExpectedCells(row));
    if (!decoded.codes.empty()) rows.push_back(std::move(decoded));
  }
  iconv_close(cd);

  // The whole list, checked as the program will see it.
  std::vector<char16_t> all = single_bytes;
  all.push_back(u'\u203E');
  for (const Row& row : rows) all.insert(all.end(), row.codes.begin(), row.codes.end());

  if (all.size() != kTotal)
    Fail("%d codes in all, expected %d", static_cast<int>(all.size()),
         static_cast<int>(kTotal));
  std::uint64_t sum = 0;
  for (char16_t code : all) sum += code;
  if (sum != kSum)
    Fail("sum of codes %d, expected %d", static_cast<int>(sum),
         static_cast<int>(kSum));
  std::vector<char16_t> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    Fail("a code appears twice");
  if (!sorted.empty() && (sorted.front() != 0x0020 || sorted.back() != 0xFFE5))
    Fail("codes run U+%04X..U+%04X, expected U+0020..U+FFE5", sorted.front(),
         sorted.back());
  if (std::binary_search(sorted.begin(), sorted.end(), u'\uFF3C'))
    Fail("U+FF3C is in the set");

  int per_page[256] = {};
  for (char16_t code : all) ++per_page[code >> 8];
  int ideographs = 0;
  for (int page = 0; page < 256; ++page) {
    if (page >= 0x4E && page <= 0x9F) {
      ideographs += per_page[page];
      continue;
    }
    int expected = 0;
    for (const PageCount& p : kPages)
      if (p.page == page) expected = p.count;
    if (per_page[page] != expected)
      Fail("page %02X has %d codes, expected %d", page, per_page[page], expected);
  }
  if (ideographs != kIdeographPageCount)
    Fail("pages 4E..9F have %d codes, expected %d", ideographs, kIdeographPageCount);

  if (failures != 0) {
    std::fprintf(stderr, "gen_repertoire: %d check(s) failed, nothing written\n",
                 failures);
    return 1;
  }

  std::FILE* f = stdout;
  if (argc == 2) {
    f = std::fopen(argv[1], "w");
    if (f == nullptr) {
      std::fprintf(stderr, "gen_repertoire: %s: %s\n", argv[1], std::strerror(errno));
      return 1;
    }
  }

  std::fputs(
      "// Generated by tools/gen_repertoire/gen_repertoire.cpp; do not edit.\n"
      "// From the repository root:\n"
      "//   g++ -std=c++20 -O2 tools/gen_repertoire/gen_repertoire.cpp -o /tmp/gen_repertoire\n"
      "//   /tmp/gen_repertoire codec/repertoire_fill.cpp\n"
      "//\n"
      "// The codes that go back to the source file as themselves, in fill\n"
      "// order: the Japanese single-byte set 0x20..0x7E, the overline, then\n"
      "// the assigned cells of JIS X 0208 by row and cell, decoded with glibc's\n"
      "// EUC-JP converter (row 1 cell 32 as U+005C, not U+FF3C).\n"
      "#include \"codec/repertoire_fill.h\"\n"
      "\n"
      "namespace refkanji {\n"
      "\n",
      f);
  std::fprintf(f, "static constexpr char16_t kFill[%zu] = {\n", all.size());
  std::fputs("    // single bytes 0x20..0x7E (0x5C is the yen sign)\n", f);
  WriteLines(f, single_bytes);
  std::fputs("    // overline\n", f);
  WriteLines(f, {u'\u203E'});
  for (const Row& row : rows) {
    const char* note = row.number == 16   ? " (level-1 kanji)"
                       : row.number == 48 ? " (level-2 kanji)"
                                          : "";
    std::fprintf(f, "    // row %d%s\n", row.number, note);
    WriteLines(f, row.codes);
  }
  std::fputs(
      "};\n"
      "\n"
      "std::span<const char16_t> RepertoireFill() { return kFill; }\n"
      "\n"
      "}  // namespace refkanji\n",
      f);

  if (std::ferror(f) != 0 || (f != stdout ? std::fclose(f) : std::fflush(f)) != 0) {
    std::fprintf(stderr, "gen_repertoire: write failed\n");
    return 1;
  }
  return 0;
}
