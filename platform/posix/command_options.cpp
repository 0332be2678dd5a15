/*
 * Reads the arguments into a CommandRequest and acts on it. ReadCommandLine makes two passes: the
 * first looks only for help or version before any "--", the second sorts each argument into a mode
 * option, --recover, an unknown option or the one FILE. HandleCommandLine then turns an edit from
 * a terminal with no FILE into a bare usage error. It prints help, version or usage and returns
 * the exit code, or moves the edit request into the caller's `edit` and returns nothing.
 */
#include "platform/posix/command_options.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "platform/posix/display_text.h"
#include "refkanji_version.h"
#include "shell/command_line.h"

namespace refkanji::posix {

namespace {

// The status the help text lists for a usage error.
constexpr int kUsageError = 2;

constexpr char kUsage[] =
    "Usage: refkanji [-u | -s] FILE\n"
    "       refkanji --recover [-u | -s] FILE\n"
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
    "                 character set named by $REFKANJI_CODEPAGE, CP932 when unset.\n"
    "                 Without -s, a FILE whose bytes are UTF-8 is refused.\n"
    "  --recover      start from the edit a failed run on FILE kept, not from\n"
    "                 FILE; once written back, the kept edit and its record go\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of the options: a FILE whose name starts with -\n"
    "                 comes after it (or is written ./-name)\n"
    "One FILE at a time. Without FILE (and without -u or -s), the text comes\n"
    "from standard input and goes to standard output, both UTF-8; standard\n"
    "input must not be a terminal.\n"
    "\n"
    "Settings:\n"
    "  The editor is $REFKANJI_EDITOR, else Program= in section [Editor] of\n"
    "  $XDG_CONFIG_HOME/refkanji.ini (~/.config/refkanji.ini); when that is\n"
    "  missing or empty, $VISUAL, then $EDITOR, then editor (where it is on\n"
    "  PATH), then vi. A command with arguments runs through /bin/sh, the\n"
    "  work file's path added as an argument. The work file goes in $TMPDIR\n"
    "  (/tmp when unset). When a run fails after the editor has had the work\n"
    "  file, the work file is kept and recorded in $XDG_STATE_HOME/refkanji\n"
    "  (~/.local/state/refkanji); the next run on FILE names it before the\n"
    "  editor starts.\n"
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

bool IsModeOption(const ByteString& argument) {
  return argument == "-u" || argument == "-U" || argument == "-s" || argument == "-S";
}

// The argument is shown between single quotes, with its control characters and stray bytes as
// escapes, so that a name typed by the user cannot act on the terminal.
std::string Quoted(const ByteString& argument) { return "'" + EscapeControls(argument) + "'"; }

CommandRequest UsageError(std::string problem) {
  CommandRequest request;
  request.kind = CommandRequest::Kind::UsageError;
  request.problem = std::move(problem);
  return request;
}

}  // namespace

CommandRequest ReadCommandLine(const std::vector<ByteString>& given) {
  // Counted as the edit cycle counts them: empty arguments are no
  // arguments.
  const std::vector<ByteString> arguments = ArgumentsAfterProgram(ArgumentList{given});
  // Help and version first, wherever they stand among the options: a
  // user asking for them wants them, not a complaint about the rest.
  for (const ByteString& argument : arguments) {
    if (argument == "--") break;
    // The brace form fills kind, cycleArguments, problem and recover, in that order.
    if (IsOneOf(argument, "-h", "--help")) return {CommandRequest::Kind::Help, {}, {}, false};
    if (IsOneOf(argument, "-V", "--version")) return {CommandRequest::Kind::Version, {}, {}, false};
  }
  ByteString file, mode;
  bool optionsEnded = false, recover = false;
  // After "--", every argument, even one starting with -, is taken as a FILE.
  for (const ByteString& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && IsModeOption(argument)) {
      mode = argument;  // the last one named counts
    } else if (!optionsEnded && argument == "--recover") {
      recover = true;
    } else if (!optionsEnded && argument.front() == '-') {
      return UsageError("unknown option " + Quoted(argument) +
                        " (a FILE whose name starts with - goes after --)");
    } else if (!file.empty()) {
      return UsageError("one FILE at a time: " + Quoted(file) + " and " + Quoted(argument));
    } else {
      file = argument;
    }
  }
  if (file.empty() && recover) return UsageError("--recover without a FILE");
  // The mode is left unquoted since it can only be one of the four option spellings, e.g. "-s
  // without a FILE".
  if (file.empty() && !mode.empty()) return UsageError(mode + " without a FILE");
  CommandRequest request;
  request.recover = recover;
  // The mode always comes before the file, whatever order they were typed in: "FILE -S" gives
  // {"-S", "FILE"}.
  if (!mode.empty()) request.cycleArguments.push_back(mode);
  if (!file.empty()) request.cycleArguments.push_back(file);
  return request;
}

std::optional<int> HandleCommandLine(int argc, char** argv, CommandRequest& edit) {
  // argv[0], the program's name, is skipped when present; with argc 0 the list is simply empty.
  CommandRequest request =
      ReadCommandLine(std::vector<ByteString>(argv + (argc > 0 ? 1 : 0), argv + argc));
  // The text would come from standard input: typed at a terminal, it is
  // far more likely a forgotten file name than a text to convert.
  if (request.kind == CommandRequest::Kind::Edit && request.cycleArguments.empty() &&
      ::isatty(STDIN_FILENO))
    request = UsageError("");
  switch (request.kind) {
    case CommandRequest::Kind::Help:
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      // If stdout cannot be flushed, the help was not fully written out, so the run counts as a
      // failure.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandRequest::Kind::Version:
      std::fputs("refkanji " REFKANJI_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandRequest::Kind::UsageError:
      // The usage, then what is wrong and where to read more, last, just
      // above the prompt.
      std::fputs(kUsage, stderr);
      if (!request.problem.empty())
        std::fprintf(stderr, "refkanji: %s\n", request.problem.c_str());
      std::fputs("Try 'refkanji --help' for more information.\n", stderr);
      return kUsageError;
    case CommandRequest::Kind::Edit:
      break;
  }
  // `edit` is set only on this path; the empty result tells the caller to run the cycle.
  edit = std::move(request);
  return std::nullopt;
}

}  // namespace refkanji::posix
