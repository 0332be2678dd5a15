// Writes codec/cp932_table_data.h: Windows' code page 932 as
// MultiByteToWideChar and WideCharToMultiByte (with WC_NO_BEST_FIT_CHARS)
// use it, read from a code page file in Windows' own NLS format, such as
// Wine's c_932.nls (Debian's libwine package ships it in
// /usr/share/wine/nls/).
//
// The file holds a header, the character of each single byte, for each
// lead byte the character of each pair it starts, and the bytes written
// for each UTF-16 code unit (which may be a best fit: U+00A5 is written
// as 5C). What is kept:
//   - the code unit of each byte that is a character by itself;
//   - the code unit of each defined pair. A pair is undefined where the
//     file gives the code page's default character (U+30FB) anywhere but
//     at its own bytes (81 45): MultiByteToWideChar with
//     MB_ERR_INVALID_CHARS refuses those;
//   - for each code unit that more than one byte sequence reads as, the
//     one WideCharToMultiByte writes (the NEC and IBM rows repeat some
//     characters).
// Every other unit is written exactly only when its bytes read back as
// the unit; the generator checks that the file's bytes for every unit
// are exactly what these lists give (the read-back sequence, else no
// exact bytes), and that the file has the known shape of code page 932
// (lead bytes, counts, the bytes glibc lacks), and writes nothing if
// anything differs.
//
// Build and run from the repository root:
//
//   cmake --build <dir> --target regenerate_cp932
//
// or by hand:
//
//   g++ -std=c++20 -O2 tools/gen_cp932/gen_cp932.cpp -o /tmp/gen_cp932
//   /tmp/gen_cp932 /usr/share/wine/nls/c_932.nls codec/cp932_table_data.h "libwine 8.0~repack-4"
//
// The third argument names where the file came from, for the header of
// the output; with no output path the table goes to standard output.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr unsigned kLeadRows = 60;   // 81..9F and E0..FC
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kTrails = 0x100 - kFirstTrail;
constexpr std::size_t kExpectedPairs = 9604;  // JIS X 0208, NEC, IBM, user-defined rows

int failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "gen_cp932: %s\n", what.c_str());
  ++failures;
}

std::string Hex(unsigned value, int digits = 4) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

bool IsLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The row of a lead byte in the pair table, 0..59.
unsigned LeadRow(unsigned b) { return ((b ^ 0x20) & 0xFF) - 0xA1; }

// CRC-32 (the zlib one), to name the exact file read.
std::uint32_t Crc32(const std::vector<unsigned char>& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The code page file as Windows reads it (RtlInitCodePageTable).
struct CodePageFile {
  std::vector<std::uint16_t> words;
  unsigned codePage = 0, maxCharSize = 0, uniDefault = 0, transUniDefault = 0;
  std::vector<unsigned> leadRanges;  // pairs of first, last
  std::size_t singles = 0;           // MultiByteTable
  std::size_t leadOffsets = 0;       // DBCSOffsets; 0 when none
  std::size_t wideTable = 0;         // WideCharTable, 65536 words

  unsigned Word(std::size_t at) const {
    if (at >= words.size()) {
      Fail("the file ends before word " + std::to_string(at));
      return 0;
    }
    return words[at];
  }
  // The unit the file gives for a single byte or a pair, undefined ones included.
  unsigned SingleUnit(unsigned b) const { return Word(singles + b); }
  unsigned PairUnit(unsigned lead, unsigned trail) const {
    return Word(leadOffsets + Word(leadOffsets + lead) + trail);
  }
  bool IsLead(unsigned b) const { return leadOffsets != 0 && Word(leadOffsets + b) != 0; }
  unsigned WideBytes(unsigned unit) const { return Word(wideTable + unit); }
};

bool Read(const char* path, CodePageFile& file, std::vector<unsigned char>& raw) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "gen_cp932: %s: %s\n", path, std::strerror(errno));
    return false;
  }
  raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
    file.words.push_back(static_cast<std::uint16_t>(raw[i] | (raw[i + 1] << 8)));
  const auto& w = file.words;
  if (w.size() < 16) {
    Fail("the file is too short for a code page");
    return false;
  }
  const std::size_t header = w[0];
  file.codePage = w[1];
  file.maxCharSize = w[2];
  file.uniDefault = w[4];
  file.transUniDefault = w[6];
  const auto* leadBytes = reinterpret_cast<const unsigned char*>(&raw[14]);
  for (int i = 0; i + 1 < 12 && leadBytes[i] != 0; i += 2) {
    file.leadRanges.push_back(leadBytes[i]);
    file.leadRanges.push_back(leadBytes[i + 1]);
  }
  std::size_t at = header;
  file.wideTable = at + file.Word(at) + 1;
  file.singles = at + 1;
  at = file.singles + 256;
  if (file.Word(at++) != 0) at += 256;  // glyph table
  if (file.Word(at) != 0) file.leadOffsets = at + 1;
  if (file.wideTable + 65536 > w.size()) Fail("the file has no room for the wide-character table");
  return failures == 0;
}

struct Table {
  std::uint16_t byteUnits[256] = {};
  std::uint16_t pairUnits[kLeadRows][kTrails] = {};
  std::map<unsigned, std::vector<unsigned>> sequencesOf;  // unit -> byte sequences reading as it
  std::map<unsigned, unsigned> preferred;  // unit (read from several) -> the bytes written
  std::size_t pairs = 0;
};

void Extract(const CodePageFile& file, Table& table) {
  if (file.codePage != 932) Fail("the file is code page " + std::to_string(file.codePage));
  if (file.maxCharSize != 2) Fail("characters of up to " + std::to_string(file.maxCharSize) + " bytes");
  if (file.uniDefault != 0x30FB || file.transUniDefault != 0x8145)
    Fail("default character U+" + Hex(file.uniDefault) + " at " + Hex(file.transUniDefault));
  if (file.leadRanges != std::vector<unsigned>{0x81, 0x9F, 0xE0, 0xFC}) Fail("other lead bytes");
  for (unsigned b = 0; b < 256; ++b)
    if (file.IsLead(b) != IsLeadByte(b)) Fail("byte " + Hex(b, 2) + " is a lead byte in one table only");
  if (failures != 0) return;

  for (unsigned b = 0; b < 256; ++b) {
    if (IsLeadByte(b)) continue;
    const unsigned unit = file.SingleUnit(b);
    if (b < 0x80 && unit != b) Fail("byte " + Hex(b, 2) + " is not ASCII");
    if (unit == file.uniDefault) Fail("byte " + Hex(b, 2) + " is undefined");
    table.byteUnits[b] = static_cast<std::uint16_t>(unit);
    table.sequencesOf[unit].push_back(b);
  }
  // What glibc's CP932 lacks; the program documents these.
  const unsigned kWindowsOnly[][2] = {
      {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
  for (const auto& [b, unit] : kWindowsOnly)
    if (table.byteUnits[b] != unit) Fail("byte " + Hex(b, 2) + " is not U+" + Hex(unit));

  for (unsigned lead = 0; lead < 256; ++lead) {
    if (!IsLeadByte(lead)) continue;
    for (unsigned trail = 0; trail < 256; ++trail) {
      const unsigned unit = file.PairUnit(lead, trail);
      const unsigned bytes = lead << 8 | trail;
      if (unit == file.uniDefault && bytes != file.transUniDefault) continue;  // undefined
      if (trail < kFirstTrail) {
        Fail("pair " + Hex(bytes) + " has a trail byte below 40");
        continue;
      }
      if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF))
        Fail("pair " + Hex(bytes) + " reads as U+" + Hex(unit));
      table.pairUnits[LeadRow(lead)][trail - kFirstTrail] = static_cast<std::uint16_t>(unit);
      table.sequencesOf[unit].push_back(bytes);
      ++table.pairs;
    }
  }
  if (table.pairs != kExpectedPairs)
    Fail(std::to_string(table.pairs) + " pairs, expected " + std::to_string(kExpectedPairs));

  // The bytes written for each unit, kept only where they read back as it.
  for (unsigned unit = 0; unit < 0x10000; ++unit) {
    const unsigned bytes = file.WideBytes(unit);
    const auto read = table.sequencesOf.find(unit);
    const bool readsBack =
        read != table.sequencesOf.end() &&
        std::find(read->second.begin(), read->second.end(), bytes) != read->second.end();
    if (read == table.sequencesOf.end()) continue;  // no exact bytes: a best fit or the default
    if (!readsBack) {
      Fail("U+" + Hex(unit) + " is read from some bytes, but written as " + Hex(bytes));
      continue;
    }
    if (read->second.size() > 1) table.preferred[unit] = bytes;
  }
}

// Writes the values eight to a line, each line followed by the bytes of
// its first value.
void WriteValues(std::FILE* f, const std::uint16_t* values, std::size_t count, const char* indent,
                 unsigned firstBytes, int digits) {
  for (std::size_t i = 0; i < count; i += 8) {
    std::fputs(indent, f);
    for (std::size_t j = i; j < std::min(count, i + 8); ++j)
      std::fprintf(f, "%s0x%04X,", j == i ? "" : " ", values[j]);
    std::fprintf(f, "  // %s\n", Hex(firstBytes + static_cast<unsigned>(i), digits).c_str());
  }
}

void Write(std::FILE* f, const Table& table, const char* path, const std::vector<unsigned char>& raw,
           const char* origin) {
  std::fprintf(f,
               "// Generated by tools/gen_cp932/gen_cp932.cpp; do not edit. Made by\n"
               "//   cmake --build <dir> --target regenerate_cp932\n"
               "// which runs\n"
               "//   gen_cp932 %s codec/cp932_table_data.h \"%s\"\n"
               "// on that file (%zu bytes, CRC-32 %08X): Windows' table as Wine ships it.\n"
               "//\n"
               "// Windows' code page 932 as MultiByteToWideChar and WideCharToMultiByte\n"
               "// (with WC_NO_BEST_FIT_CHARS) use it: the code unit of each byte that is\n"
               "// a character by itself and of each pair (0: undefined), and the bytes\n"
               "// written for each unit that more than one sequence reads as.\n"
               "// codec/cp932_table.cpp makes the tables of the program from these.\n"
               "#pragma once\n"
               "\n"
               "#include <cstdint>\n"
               "\n"
               "namespace refkanji::cp932::generated {\n"
               "\n",
               path, origin, raw.size(), Crc32(raw));
  std::fputs("// Each byte that is a character by itself; 0 at the lead bytes (and at 00).\n", f);
  std::fputs("inline constexpr std::uint16_t kByteUnits[256] = {\n", f);
  WriteValues(f, table.byteUnits, 256, "    ", 0, 2);
  std::fputs("};\n\n", f);
  std::fprintf(f,
               "// Each pair, by lead byte (81..9F, E0..FC) and trail byte from %02X.\n"
               "inline constexpr std::uint16_t kPairUnits[%u][%u] = {\n",
               kFirstTrail, kLeadRows, kTrails);
  for (unsigned lead = 0; lead < 256; ++lead) {
    if (!IsLeadByte(lead)) continue;
    std::fputs("    {\n", f);
    WriteValues(f, table.pairUnits[LeadRow(lead)], kTrails, "        ", lead << 8 | kFirstTrail, 4);
    std::fputs("    },\n", f);
  }
  std::fputs("};\n\n", f);
  std::fprintf(f,
               "// The %zu units that more than one sequence reads as, each with the\n"
               "// bytes written for it.\n"
               "inline constexpr std::uint16_t kPreferredBytes[%zu][2] = {\n",
               table.preferred.size(), table.preferred.size());
  std::size_t n = 0;
  for (const auto& [unit, bytes] : table.preferred) {
    std::fprintf(f, "%s{0x%04X, 0x%04X},", n % 5 == 0 ? "    " : " ", unit, bytes);
    if (++n % 5 == 0 || n == table.preferred.size()) std::fputc('\n', f);
  }
  std::fputs("};\n\n}  // namespace refkanji::cp932::generated\n", f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: gen_cp932 C_932.NLS [OUTPUT [ORIGIN]]\n");
    return 2;
  }
  CodePageFile file;
  std::vector<unsigned char> raw;
  if (!Read(argv[1], file, raw)) return 1;
  Table table;
  Extract(file, table);
  if (failures != 0) {
    std::fprintf(stderr, "gen_cp932: %d check(s) failed, nothing written\n", failures);
    return 1;
  }
  std::FILE* f = stdout;
  if (argc >= 3) {
    f = std::fopen(argv[2], "w");
    if (f == nullptr) {
      std::fprintf(stderr, "gen_cp932: %s: %s\n", argv[2], std::strerror(errno));
      return 1;
    }
  }
  Write(f, table, argv[1], raw, argc == 4 ? argv[3] : "origin not given");
  if (std::ferror(f) != 0 || (f != stdout ? std::fclose(f) : std::fflush(f)) != 0) {
    std::fprintf(stderr, "gen_cp932: write failed\n");
    return 1;
  }
  return 0;
}
