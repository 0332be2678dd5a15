// Runs one program to its end and measures it: wall time on the
// monotonic clock, and the peak resident set of that one child.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace refkanji::bench {

struct ChildRun {
  double seconds = 0;       // from before fork to after the wait
  double cpuSeconds = 0;    // user + system time of the child and its own children
  long peakRssKiB = 0;      // ru_maxrss of the child
  int exitCode = -1;        // -1: ended by a signal or never started
  double startedAt = 0;     // monotonic seconds at the fork
  std::string errors;       // what it wrote to its standard error
};

struct ChildSpec {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH
  std::string stdinPath;          // empty: /dev/null
  std::string stdoutPath;         // empty: /dev/null
  std::map<std::string, std::string> setEnv;  // on top of ours
  std::string stderrPath;         // where the child's errors go for a while
};

ChildRun RunChild(const ChildSpec& spec);

// Seconds on CLOCK_MONOTONIC, the clock every process on the machine
// shares.
double MonotonicSeconds();

// The full path of `program` through PATH; empty when it is not there.
std::string FindInPath(const std::string& program);

}  // namespace refkanji::bench
