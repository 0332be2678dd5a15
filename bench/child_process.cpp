/*
 * Runs one program as a child with its standard streams on files, and reports its wall time, cpu
 * time, peak resident set, exit code and standard error text. RunChild resolves the program
 * through FindInPath and builds argv and the environment before reading MonotonicSeconds, so the
 * timing covers only fork, exec, the run and the wait. OpenOrDie supplies the three stream
 * descriptors and falls back to /dev/null when no path is set.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace refkanji::bench {

namespace {

// O_CLOEXEC closes this descriptor at exec; the dup2 copies on 0, 1 and 2 do not carry the flag
// and stay open.
int OpenOrDie(const std::string& path, int flags, const char* fallback) {
  const char* name = path.empty() ? fallback : path.c_str();
  const int fd = ::open(name, flags | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(std::string("cannot open ") + name + ": " + std::strerror(errno));
  return fd;
}

}  // namespace

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A name with a slash is only checked for execute permission; otherwise each PATH folder is tried
// in turn, an empty entry meaning the current folder, and the first regular executable file wins.
std::string FindInPath(const std::string& program) {
  if (program.find('/') != std::string::npos)
    return ::access(program.c_str(), X_OK) == 0 ? program : "";
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

ChildRun RunChild(const ChildSpec& spec) {
  // Everything the child needs is built before the clock starts.
  const std::string program = FindInPath(spec.argv.at(0));
  if (program.empty()) throw std::runtime_error(spec.argv[0] + " not found");
  std::vector<char*> argv;
  for (const std::string& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child sees our environment minus each name in setEnv, then setEnv's own entries;
  // envStrings must outlive envp, which points into it.
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!spec.setEnv.count(name)) envStrings.push_back(entry);
  }
  for (const auto& [name, value] : spec.setEnv) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int in = OpenOrDie(spec.stdinPath, O_RDONLY, "/dev/null");
  const int out = OpenOrDie(spec.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, "/dev/null");
  const int err = OpenOrDie(spec.stderrPath, O_WRONLY | O_CREAT | O_TRUNC, "/dev/null");

  ChildRun run;
  run.startedAt = MonotonicSeconds();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  // _exit(127) after a failed execve ends the child without this process's cleanup, and the parent
  // sees exit 127.
  if (pid == 0) {
    // No controlling terminal: the benchmark's editors end at once with
    // the file as it was, which on a terminal would make refkanji ask.
    ::setsid();
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  ::close(err);
  int status = 0;
  rusage usage{};
  // wait4 gives the rusage of this child alone, where RUSAGE_CHILDREN
  // would keep the largest of every child reaped so far.
  while (::wait4(pid, &status, 0, &usage) < 0) {
    // EINTR from a signal is retried; other errors throw.
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  run.seconds = MonotonicSeconds() - run.startedAt;
  run.peakRssKiB = usage.ru_maxrss;
  // The microsecond parts are summed before scaling, so their sum may pass one million and still
  // add up right.
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The file was truncated at open, so this reads only this run's output.
  if (!spec.stderrPath.empty()) {
    std::ifstream errors(spec.stderrPath, std::ios::binary);
    std::ostringstream text;
    text << errors.rdbuf();
    run.errors = text.str();
  }
  return run;
}

}  // namespace refkanji::bench
