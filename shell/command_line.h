// The command line: how it is split, and which argument is the source
// file and which the encoding option.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace refkanji {

// Offset of the character after the one at `pos` (a multi-byte character
// counts as one). The default steps one byte.
using CharStep = decltype(CommandLineText::step);

// Splits a whole command line, the program's own name first. Separators
// are the codes 1 to 32; double quotes group and are dropped; there is no
// escape. Stops at the first argument that comes out empty.
std::vector<ByteString> SplitCommandLine(std::string_view line,
                                         CharStep step = nullptr);

// The arguments after the program's name, whatever form the system gives.
std::vector<ByteString> ArgumentsAfterProgram(const ProgramArguments& given);

struct SourceChoice {
  ByteString sourceFileName;  // empty: none was taken
  bool ansiMode = false;
  // The mode was named ("-u", "-U", "-s" or "-S"), not taken by default.
  bool modeExplicit = false;
};

// One argument: the path, ANSI. Two: a path and an option, in either
// order ("-u"/"-U" mean UTF-8, "-s"/"-S" and any other ANSI). Anything
// else: no path, UTF-8.
SourceChoice ChooseSource(const std::vector<ByteString>& arguments);

}  // namespace refkanji
