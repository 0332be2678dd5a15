#include "platform/posix/command_options.h"

#include <unistd.h>

#include <cstdio>

#include "refkanji_version.h"
#include "shell/command_line.h"

namespace refkanji::posix {

namespace {

constexpr int kUsageError = 2;

constexpr char kUsage[] =
    "Usage: refkanji [-u | -s] FILE\n"
    "       refkanji < INPUT > OUTPUT\n"
    "       refkanji --help | --version\n";

constexpr char kHelp[] =
    "\n"
    "Edit FILE, a text whose characters may be written as numeric character\n"
    "references (&#x3042; &#12354;), in your plain-text editor: refkanji copies\n"
    "it into a UTF-8 work file with every reference turned into its character,\n"
    "runs your editor on the work file and waits until it ends, then writes the\n"
    "text back over FILE in FILE's encoding, every character outside the\n"
    "Japanese repertoire (ASCII, JIS X 0208) as &#xHHHH;.\n"
    "\n"
    "Options (before or after FILE):\n"
    "  -u, -U         FILE is UTF-8\n"
    "  -s, -S         FILE is in the ANSI code page (the default): the iconv\n"
    "                 character set named by $REFKANJI_CODEPAGE, CP932 when unset\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "Without FILE, the text comes from standard input and goes to standard\n"
    "output, both UTF-8; standard input must not be a terminal.\n"
    "\n"
    "Settings:\n"
    "  The editor is $REFKANJI_EDITOR, else Program= in section [Editor] of\n"
    "  $XDG_CONFIG_HOME/refkanji.ini (~/.config/refkanji.ini); when that is\n"
    "  missing or empty, $VISUAL, then $EDITOR, then editor (where it is on\n"
    "  PATH), then vi. A command with arguments runs through /bin/sh, the\n"
    "  work file's path added as an argument. The work file goes in $TMPDIR\n"
    "  (/tmp when unset).\n"
    "\n"
    "Exit status:\n"
    "  0  the text was written back, or you cancelled the edit\n"
    "  1  a failure, reported on standard error (the file is left as it was)\n"
    "  2  a usage error\n"
    "\n"
    "See refkanji(1).\n";

bool IsOneOf(const ByteString& argument, const char* shortName, const char* longName) {
  return argument == shortName || argument == longName;
}

}  // namespace

std::optional<int> HandleCommandLineAdditions(int argc, char** argv) {
  // Counted as the edit cycle counts them: empty arguments are no
  // arguments.
  const std::vector<ByteString> arguments = ArgumentsAfterProgram(
      ArgumentList{std::vector<ByteString>(argv + (argc > 0 ? 1 : 0), argv + argc)});
  if (arguments.size() == 1 && IsOneOf(arguments[0], "-h", "--help")) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (arguments.size() == 1 && IsOneOf(arguments[0], "-V", "--version")) {
    std::fputs("refkanji " REFKANJI_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // The text would come from standard input: typed at a terminal, it is
  // far more likely a forgotten file name than a text to convert.
  if (ChooseSource(arguments).sourceFileName.empty() && ::isatty(STDIN_FILENO)) {
    std::fputs(kUsage, stderr);
    std::fputs("Try 'refkanji --help' for more information.\n", stderr);
    return kUsageError;
  }
  return std::nullopt;
}

}  // namespace refkanji::posix
