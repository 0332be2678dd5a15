// The command-line splitter and the choice of source file, against a
// plain model of the splitting rules and the choice table.
//
// Input: a byte choosing how characters are stepped over, then the line.
// The same bytes, cut at NULs, also serve as an argument list that the
// system already split.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "shell/command_line.h"

namespace {

using refkanji::ByteString;
using Arguments = std::vector<ByteString>;

std::size_t OneByte(std::string_view, std::size_t pos) { return pos + 1; }

// Shift-JIS: a lead byte takes the next byte with it, whatever it is.
std::size_t ShiftJisStep(std::string_view line, std::size_t pos) {
  const auto b = static_cast<unsigned char>(line[pos]);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? pos + 2 : pos + 1;
}

// UTF-8 by its lead byte alone, so a broken sequence may swallow a
// quote or a blank; the end may lie past the line.
std::size_t Utf8Step(std::string_view line, std::size_t pos) {
  const auto b = static_cast<unsigned char>(line[pos]);
  return pos + (b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1);
}

bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

// Byte by byte: the line ends at a NUL; a quote toggles grouping and is
// dropped; empty quoted pairs before an argument are skipped; the first
// empty argument ends the list.
Arguments ModelSplit(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  Arguments arguments;
  std::size_t i = 0;
  for (;;) {
    for (;;) {
      while (i < line.size() && IsSeparator(line[i])) ++i;
      if (line.substr(i, 2) != "\"\"") break;
      i += 2;
    }
    ByteString argument;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      else if (!quoted && IsSeparator(line[i])) break;
      else argument += line[i];
    }
    if (argument.empty()) return arguments;
    arguments.push_back(argument);
  }
}

// No argument is empty, and none holds a character that starts with a
// quote or a NUL: quotes only group, a NUL ends the line. (A quote may
// still sit inside a multi-byte character, as its trail byte.)
void CheckArguments(const Arguments& arguments, refkanji::CharStep step) {
  for (const ByteString& argument : arguments) {
    FUZZ_CHECK(!argument.empty());
    for (std::size_t pos = 0; pos < argument.size(); pos = step(argument, pos)) {
      FUZZ_CHECK(argument[pos] != '"');
      FUZZ_CHECK(argument[pos] != '\0');
    }
  }
}

void CheckChoice(const Arguments& arguments) {
  const refkanji::SourceChoice choice = refkanji::ChooseSource(arguments);
  bool named = choice.sourceFileName.empty();
  for (const ByteString& argument : arguments) named = named || argument == choice.sourceFileName;
  FUZZ_CHECK(named);
  if (arguments.size() == 1) {
    FUZZ_CHECK(choice.sourceFileName == arguments[0] && choice.ansiMode);
  } else if (arguments.size() == 2) {
    const bool optionFirst = arguments[0][0] == '-';
    const ByteString& option = arguments[optionFirst ? 0 : 1];
    FUZZ_CHECK(choice.sourceFileName == arguments[optionFirst ? 1 : 0]);
    FUZZ_CHECK(choice.ansiMode == (option != "-u" && option != "-U"));
  } else {
    FUZZ_CHECK(choice.sourceFileName.empty() && !choice.ansiMode);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);

  // A step of one byte, given or by default, splits as the model does.
  const Arguments byBytes = refkanji::SplitCommandLine(line);
  CheckArguments(byBytes, OneByte);
  FUZZ_CHECK(byBytes == ModelSplit(line));
  FUZZ_CHECK(refkanji::SplitCommandLine(line, OneByte) == byBytes);

  static constexpr refkanji::CharStep kSteps[] = {nullptr, OneByte, ShiftJisStep, Utf8Step};
  const refkanji::CharStep step = kSteps[data[0] % 4];
  const Arguments split = refkanji::SplitCommandLine(line, step);
  CheckArguments(split, step ? step : OneByte);
  bool ascii = true;
  for (char c : line) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) FUZZ_CHECK(split == byBytes);  // no multi-byte character to step over

  // The arguments after the program's name, from a whole line ...
  const Arguments afterName =
      refkanji::ArgumentsAfterProgram(refkanji::CommandLineText{ByteString(line), step});
  FUZZ_CHECK(afterName == (split.empty() ? split : Arguments(split.begin() + 1, split.end())));
  CheckChoice(afterName);

  // ... and from a list the system split, whose empty entries go.
  Arguments given, kept;
  for (std::size_t start = 0;;) {
    const std::size_t nul = line.find('\0', start);
    given.emplace_back(line.substr(start, nul == std::string_view::npos ? nul : nul - start));
    if (!given.back().empty()) kept.push_back(given.back());
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  const Arguments fromList = refkanji::ArgumentsAfterProgram(refkanji::ArgumentList{given});
  FUZZ_CHECK(fromList == kept);
  CheckChoice(fromList);
  return 0;
}
