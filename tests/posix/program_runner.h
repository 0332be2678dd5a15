// Runs the real program in a scratch directory of its own: a settings
// file naming a scripted editor, a private TMPDIR, and the source file.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace refkanji::testing {

// As a value in Run's extra environment: the variable is not set at all.
inline constexpr char kUnset[] = "\x01unset";

struct RunResult {
  int exitCode = -1;
  std::string standardOutput;
  std::string standardError;
  std::string terminal;  // what the program and its editor wrote to the terminal
  bool terminalCooked = false;  // the terminal echoes and edits lines at the end
};

// A user at a terminal: each step waits until the terminal has shown
// `expect` (anywhere after the previous step's) and the file `waitFor`
// exists (when named), then types `type`.
struct TerminalStep {
  std::string expect;
  std::string type;
  std::string waitFor = "";
};

// Runs `body` in a child process, as the user "nobody" when this process
// is root, and returns what it returned.
int AsOrdinaryUser(const std::function<int()>& body);

class ProgramRunner {
 public:
  // False where no pseudo-terminal can be had (RunOnTerminal's tests skip).
  static bool PseudoTerminalsWork();

  ProgramRunner();
  ~ProgramRunner();

  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string TempDir() const { return Path("tmp"); }

  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;  // by absolute path or name
  bool Exists(const std::string& name) const;
  // The files in the program's TMPDIR.
  std::vector<std::string> TempFiles() const;

  // The settings file's [Editor] Program value; nullopt-like empty map
  // entry removes the file.
  void SetEditorCommand(const std::string& command) const;
  // A shell-script editor: `body` runs with the work file as $1 and the
  // scratch directory as $DIR. Returns its path.
  std::string MakeEditor(const std::string& body) const;

  // Runs the program with these arguments. The environment is the
  // scratch one plus `extraEnvironment`.
  RunResult Run(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& extraEnvironment = {},
                const std::string& standardInput = "") const;
  // The same, as the user "nobody" when this process is root. The program
  // runs from a copy in the scratch directory, as nobody may not reach the
  // build (a checkout under /root or in a private folder).
  RunResult RunAsOrdinaryUser(const std::vector<std::string>& arguments) const;
  // The same with a pseudo-terminal as the controlling terminal (the
  // standard streams stay files, as in Run; `terminalStreams` makes them
  // the terminal too), and a user who answers it.
  RunResult RunOnTerminal(const std::vector<std::string>& arguments,
                          const std::vector<TerminalStep>& steps,
                          const std::string& standardInput = "",
                          bool terminalStreams = false) const;

  // The soft limit on the size of files the program writes (bytes); 0:
  // none set. The hard limit stays, so an editor can lift it.
  long fileSizeLimit = 0;

  // Signals the program starts with blocked, as a parent may leave them.
  std::vector<int> blockedSignals;

  // Standard streams (0, 1, 2) the program starts without.
  std::vector<int> closedStreams;

 private:
  RunResult RunProcess(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& extraEnvironment,
                       const std::string& standardInput, bool ordinary,
                       const std::vector<TerminalStep>* steps = nullptr,
                       bool terminalStreams = false) const;

  std::string dir_;
};

}  // namespace refkanji::testing
