// Runs refkanji.exe as a user's system would, and answers the message
// boxes it shows, so that no test waits on a box.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace refkanji::testing {

struct SeenBox {
  std::string message;  // UTF-8
  bool icon = false;
  std::vector<std::string> buttons;
};

struct RunOptions {
  std::string currentDirectory;
  std::string temp;            // the program's TEMP variable
  std::string standardInput;   // files for the standard handles; empty: none given
  std::string standardOutput;
  // The answer to a question box (OK and Cancel): IDOK or IDCANCEL, given
  // once the file `answerAfter` exists when it is named.
  int answer = IDOK;
  std::string answerAfter;
  // A run that takes longer is stuck and is killed; long enough for the
  // 32-bit program under emulation.
  DWORD limitMs = 300000;
};

struct RunResult {
  DWORD exitCode = 0;
  std::vector<SeenBox> boxes;  // in the order they appeared, each answered with OK
  std::vector<SeenBox> questions;  // boxes with a Cancel button, answered as asked
  bool killed = false;         // still running after a generous bound
};

// Starts `commandLine` (the program's name first) and waits for it to end,
// answering each box captioned with the program's title as it appears.
// The command line is in the ANSI code page, or wide for any name.
RunResult RunProgram(const std::string& commandLine, const RunOptions& options);
RunResult RunProgram(const std::wstring& commandLine, const RunOptions& options);

// True when windows can be shown (a display under Wine): only then do
// message boxes appear at all.
bool HaveDisplay();

}  // namespace refkanji::testing
