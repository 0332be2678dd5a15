/*
 * Splits a command line with a caller-given character step, so a double-byte character's trail
 * byte is taken together with its lead byte and is not read as a quote or separator. It then drops
 * the program's name and picks the source file and option from the arguments that remain.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <variant>

namespace refkanji {

namespace {

// The default step, for lines whose characters are all one byte.
std::size_t NextByte(std::string_view, std::size_t pos) { return pos + 1; }

bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  // Code 0 is left out because a NUL ends the line rather than separating arguments.
  return code >= 1 && code <= 32;
}

// The line ends at its length or at a NUL, as a C string would.
bool AtEnd(std::string_view line, std::size_t pos) {
  return pos >= line.size() || line[pos] == '\0';
}

}  // namespace

std::vector<ByteString> SplitCommandLine(std::string_view line, CharStep step) {
  if (!step) step = NextByte;
  std::vector<ByteString> arguments;
  std::size_t pos = 0;
  for (;;) {
    // Separators, and any number of empty quoted arguments with theirs.
    for (;;) {
      while (!AtEnd(line, pos) && IsSeparator(line[pos])) pos = step(line, pos);
      // An adjacent pair of quotes is skipped along with its separators, so a "" between arguments
      // yields nothing; for a "" b the split gives a and b.
      if (!AtEnd(line, pos + 1) && line[pos] == '"' && line[pos + 1] == '"')
        pos += 2;
      else
        break;
    }
    ByteString argument;
    auto takeCharacter = [&] {
      // Clamped so a lead byte at the very end cannot carry the position past the line; the
      // partial character is still taken.
      const std::size_t next = std::min(step(line, pos), line.size());
      argument.append(line.substr(pos, next - pos));
      pos = next;
    };
    while (!AtEnd(line, pos) && !IsSeparator(line[pos])) {
      if (line[pos] == '"') {
        // The opening quote is dropped, and everything up to the closing quote, blanks included,
        // is taken; an unclosed quote runs to the end.
        pos = step(line, pos);
        while (!AtEnd(line, pos) && line[pos] != '"') takeCharacter();
        if (!AtEnd(line, pos)) pos = step(line, pos);
      } else {
        takeCharacter();
      }
    }
    // This is reached at the end of the line or at a NUL, so any text after an embedded NUL is
    // never split.
    if (argument.empty()) return arguments;
    arguments.push_back(std::move(argument));
  }
}

std::vector<ByteString> ArgumentsAfterProgram(const ProgramArguments& given) {
  if (const auto* text = std::get_if<CommandLineText>(&given)) {
    std::vector<ByteString> all = SplitCommandLine(text->text, text->step);
    // The first argument is the program's name; an empty line gives an empty list.
    if (!all.empty()) all.erase(all.begin());
    return all;
  }
  std::vector<ByteString> kept;
  // An empty entry is dropped here, whereas the splitter would have stopped at one.
  for (const ByteString& argument : std::get<ArgumentList>(given).arguments)
    if (!argument.empty()) kept.push_back(argument);
  return kept;
}

SourceChoice ChooseSource(const std::vector<ByteString>& arguments) {
  SourceChoice choice;
  // With no arguments or more than two, the defaults stand: no file name and ansiMode false.
  if (arguments.size() == 1) {
    choice.sourceFileName = arguments[0];
    choice.ansiMode = true;
  } else if (arguments.size() == 2) {
    // Only the first argument is tested, so for ("-x", "-y") the option is -x and the path is -y.
    const bool optionFirst = arguments[0].front() == '-';
    const ByteString& option = optionFirst ? arguments[0] : arguments[1];
    choice.sourceFileName = optionFirst ? arguments[1] : arguments[0];
    choice.ansiMode = !(option == "-u" || option == "-U");
    // UTF-8 can only be chosen by -u or -U, so it is always explicit; ANSI counts as explicit only
    // for -s or -S, so ("a.txt", "-q") is ANSI by default.
    choice.modeExplicit = !choice.ansiMode || option == "-s" || option == "-S";
  }
  return choice;
}

}  // namespace refkanji
