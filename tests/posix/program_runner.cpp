/*
 * Test support that runs the built program in a fresh scratch directory under /tmp with a fixed
 * environment, and gathers its exit code and its output and error files. RunProcess does the work
 * for Run, RunAsOrdinaryUser and RunOnTerminal: it writes standard input to a file, builds argv
 * and envp, forks, redirects streams in the child and execs. On terminal runs the parent plays
 * scripted TerminalSteps against a pseudo-terminal's master side until the child ends or sixty
 * seconds pass. Under root, the ordinary-user paths switch the child to uid and gid 65534 first.
 */
#include "tests/posix/program_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace refkanji::testing {

namespace {
constexpr uid_t kNobody = 65534;

// Only root changes identity; others run as they are. The group is set before the user, since
// after setuid the process could no longer change its group.
void BecomeOrdinaryUser() {
  if (geteuid() != 0) return;
  // Exit 125 tells the parent the switch failed, rather than running on with root rights.
  if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
}
// The master side of a new pseudo-terminal, with the slave's name; -1
// when none can be had.
int OpenPseudoTerminal(std::string& slaveName) {
  // O_NOCTTY keeps the test process from taking this terminal as its own. O_CLOEXEC keeps the
  // master out of any program the child execs.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  // The slave name is asked for only after grantpt and unlockpt both succeed; any failure closes
  // the master and returns -1.
  const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  if (!name) {
    close(master);
    return -1;
  }
  slaveName = name;
  return master;
}

}  // namespace

// The child ends through _exit with the body's result, so no destructors or exit handlers of the
// test process run in it. The parent returns -1 when the child was ended by a signal.
int AsOrdinaryUser(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    BecomeOrdinaryUser();
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A probe: opens one pseudo-terminal and closes it at once.
bool ProgramRunner::PseudoTerminalsWork() {
  std::string slaveName;
  const int master = OpenPseudoTerminal(slaveName);
  if (master < 0) return false;
  close(master);
  return true;
}

ProgramRunner::ProgramRunner() {
  // mkdtemp fills in the Xs in place and creates the directory. Its config subdirectory becomes
  // XDG_CONFIG_HOME and its tmp subdirectory becomes TMPDIR on each run.
  char pattern[] = "/tmp/refkanji-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
  dir_ = pattern;
  mkdir(Path("config").c_str(), 0700);
  mkdir(TempDir().c_str(), 0700);
}

ProgramRunner::~ProgramRunner() {
  // Removes the whole scratch tree through the shell; the exit status is ignored.
  const std::string command = "rm -rf '" + dir_ + "'";
  [[maybe_unused]] int ignored = std::system(command.c_str());
}

void ProgramRunner::WriteFile(const std::string& name, const std::string& bytes) const {
  // A name starting with '/' is used as it is; any other is taken relative to the scratch
  // directory. The name must not be empty, since front() reads its first character.
  std::ofstream file(name.front() == '/' ? name : Path(name), std::ios::binary);
  file << bytes;
}

std::string ProgramRunner::ReadFile(const std::string& name) const {
  std::ifstream file(name.front() == '/' ? name : Path(name), std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened yields an empty string.
  content << file.rdbuf();
  return content.str();
}

bool ProgramRunner::Exists(const std::string& name) const {
  struct stat st;
  // Uses lstat, so a dangling symbolic link still counts as existing.
  return lstat((name.front() == '/' ? name : Path(name)).c_str(), &st) == 0;
}

std::vector<std::string> ProgramRunner::TempFiles() const {
  std::vector<std::string> names;
  if (DIR* d = opendir(TempDir().c_str())) {
    // Names only, in readdir's order, without the . and .. entries.
    while (dirent* entry = readdir(d))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.push_back(entry->d_name);
    closedir(d);
  }
  return names;
}

void ProgramRunner::SetEditorCommand(const std::string& command) const {
  // Replaces the whole settings file, so each call leaves just this one value.
  WriteFile("config/refkanji.ini", "[Editor]\nProgram=" + command + "\n");
}

std::string ProgramRunner::MakeEditor(const std::string& body) const {
  const std::string path = Path("editor.sh");
  // DIR is set to the scratch path before the body runs, so a body can leave marker files there.
  WriteFile(path, "#!/bin/sh\nDIR='" + dir_ + "'\n" + body + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

RunResult ProgramRunner::RunAsOrdinaryUser(const std::vector<std::string>& arguments) const {
  // Only root copies the program into the scratch directory; RunProcess then runs that copy, and
  // otherwise runs the build's own path.
  if (geteuid() == 0) {
    // The scratch directory is reachable: the tests that run as nobody
    // open it to them.
    std::ifstream program(REFKANJI_PROGRAM, std::ios::binary);
    std::ofstream copy(Path("refkanji"), std::ios::binary);
    copy << program.rdbuf();
    copy.close();
    chmod(Path("refkanji").c_str(), 0755);
  }
  return RunProcess(arguments, {}, "", true);
}

RunResult ProgramRunner::RunOnTerminal(const std::vector<std::string>& arguments,
                                       const std::vector<TerminalStep>& steps,
                                       const std::string& standardInput,
                                       bool terminalStreams) const {
  return RunProcess(arguments, {}, standardInput, false, &steps, terminalStreams);
}

RunResult ProgramRunner::Run(const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& extraEnvironment,
                             const std::string& standardInput) const {
  return RunProcess(arguments, extraEnvironment, standardInput, false);
}

RunResult ProgramRunner::RunProcess(const std::vector<std::string>& arguments,
                                    const std::map<std::string, std::string>& extraEnvironment,
                                    const std::string& standardInput, bool ordinary,
                                    const std::vector<TerminalStep>* steps,
                                    bool terminalStreams) const {
  // Written on every run, even when empty, because a non-terminal run opens this file as the
  // child's standard input.
  WriteFile("stdin", standardInput);
  // Nothing else of the test's own environment reaches the program, except REFKANJI_KERNELS below.
  std::map<std::string, std::string> environment = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"HOME", dir_},
      {"XDG_CONFIG_HOME", Path("config")},
      {"TMPDIR", TempDir()},
      {"TZ", "UTC"},
  };
  if (steps) environment["TERM"] = "xterm";  // a terminal says what it is
  // The kernel tier the tests run on, for the program too.
  if (const char* tier = std::getenv("REFKANJI_KERNELS")) environment["REFKANJI_KERNELS"] = tier;
  // Extra entries come last, so they override these defaults; a value of kUnset then drops the
  // variable from envp.
  for (const auto& [name, value] : extraEnvironment) environment[name] = value;

  std::vector<std::string> envStrings;
  for (const auto& [name, value] : environment)
    if (value != kUnset) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // The copy is used only for an ordinary-user run under root, to match the copy made in
  // RunAsOrdinaryUser.
  std::vector<std::string> argStrings = {ordinary && geteuid() == 0 ? Path("refkanji")
                                                                    : REFKANJI_PROGRAM};
  argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const std::string outPath = Path("stdout"), errPath = Path("stderr");
  int master = -1;
  std::string slaveName;
  // Opened before fork, so that parent and child share the slave's name and the master stays with
  // the parent.
  if (steps) {
    master = OpenPseudoTerminal(slaveName);
    if (master < 0) throw std::runtime_error("no pseudo-terminal");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // A session of its own: without a terminal of the test's, unless it
    // is given the pseudo-terminal, which it then has as its own.
    setsid();
    if (steps) {
      // Opening the slave without O_NOCTTY in a fresh session makes it the controlling terminal.
      // The descriptor stays open even when the standard streams are files.
      const int slave = open(slaveName.c_str(), O_RDWR);
      if (slave < 0) _exit(125);
      if (terminalStreams) {
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
      }
    }
    if (!terminalStreams) {
      const int in = open(Path("stdin").c_str(), O_RDONLY);
      // Output and error files are truncated on each run that opens them, so they carry nothing
      // from an earlier run.
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
    }
    // Only the soft limit changes; the hard limit read by getrlimit is written back unchanged.
    if (fileSizeLimit > 0) {
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Closed after redirection, so the program really starts without these descriptors.
    for (int fd : closedStreams) close(fd);
    // The identity changes last, after the scratch files have been opened.
    if (ordinary) BecomeOrdinaryUser();
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve failed.
    _exit(126);
  }
  int status = 0;
  RunResult result;
  if (steps) {
    // Plays the user until the program ends; a bound keeps a broken run
    // from hanging the tests.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // next indexes the step awaited. searchFrom is where its expect text may begin, so a step
    // never matches output an earlier step already used.
    std::size_t next = 0, searchFrom = 0;
    bool ended = false;
    while (!ended) {
      pollfd fd{master, POLLIN, 0};
      // The 50 ms timeout keeps the loop turning, so steps are checked and the child is reaped
      // even when no output arrives.
      if (poll(&fd, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) result.terminal.append(buffer, static_cast<std::size_t>(got));
      }
      if (next < steps->size()) {
        const TerminalStep& step = (*steps)[next];
        const std::size_t at = result.terminal.find(step.expect, searchFrom);
        // A step fires only when its text has shown and its file, if named, exists. For example,
        // with "editor> " found at 10, the next step's search starts at 18.
        if (at != std::string::npos && (step.waitFor.empty() || Exists(step.waitFor))) {
          [[maybe_unused]] ssize_t put = write(master, step.type.data(), step.type.size());
          searchFrom = at + step.expect.size();
          ++next;
        }
      }
      // The child's end stops the loop even if steps remain untyped.
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended && std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ended = true;
      }
    }
    // What is still on its way.
    pollfd fd{master, POLLIN, 0};
    // Drains output still in transit until 100 ms pass with nothing, or a read returns nothing or
    // fails.
    while (poll(&fd, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      result.terminal.append(buffer, static_cast<std::size_t>(got));
    }
    // Opened again after the child is gone, with O_NOCTTY, to check that echo and canonical mode
    // were left on.
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    termios modes{};
    result.terminalCooked = slave >= 0 && tcgetattr(slave, &modes) == 0 &&
                            (modes.c_lflag & ECHO) && (modes.c_lflag & ICANON);
    if (slave >= 0) close(slave);
    close(master);
  } else {
    waitpid(pid, &status, 0);
  }
  // A death by signal becomes 128 plus its number; a run killed at the deadline shows as 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Read on terminal runs too. With terminalStreams set, the child opened neither file, so they
  // hold whatever an earlier run left there, or nothing.
  result.standardOutput = ReadFile(outPath);
  result.standardError = ReadFile(errPath);
  return result;
}

}  // namespace refkanji::testing
