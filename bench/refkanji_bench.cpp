// refkanji_bench: speed and memory figures for one edit cycle of the
// real program, beside the tools that do each half of its job.
//
//   refkanji_bench [path/to/refkanji] [--size MiB] [--small MiB] [--runs N]
//                  [--seed N] [--dir DIR] [--keep]
//
// How the cycle is split: the editor named in a private refkanji.ini is
// this same binary under the name refkanji-bench-editor. It writes the
// monotonic time at its start and at its end (and the work file's size)
// to a stamp file, so that
//   step 1 (source -> work file) = editor start - fork of refkanji
//   step 3 (work file -> source) = end of refkanji - editor end
// Both include their share of process start-up and exit; the fixed
// overhead row (a cycle on an empty file) shows how much that is. The
// whole-cycle time and the peak memory come from separate runs whose
// editor is /bin/true. Every figure is the best of --runs rounds, on a
// warm page cache, after a sync() so that no earlier write-back lands in
// the middle of a measurement.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/step_throughput.h"
#include "bench/text_generator.h"
#include "bytepath/kernel_choice.h"

namespace refkanji::bench {

namespace {

namespace fs = std::filesystem;

// The name of the symlink Workspace makes to this binary; main compares the file name of argv[0]
// with it to act as the stamp editor.
constexpr char kEditorName[] = "refkanji-bench-editor";
// CycleRunner::Run sets this variable to the stamp file's path in refkanji's environment, and
// RunAsStampEditor reads it with getenv.
constexpr char kStampVariable[] = "REFKANJI_BENCH_STAMP";
constexpr double kMiB = 1024.0 * 1024.0;

// ---------------------------------------------------------------- editor

int RunAsStampEditor(int argc, char** argv) {
  // start is read before anything else and end just before the write, so the editor's own share of
  // the cycle is the stat and the fopen between them.
  const double start = MonotonicSeconds();
  long long workBytes = -1;
  struct stat st;
  // The last argument is taken as the work file; its size is written, or -1 when there is no
  // argument or stat fails.
  if (argc >= 2 && ::stat(argv[argc - 1], &st) == 0) workBytes = st.st_size;
  const char* stampPath = std::getenv(kStampVariable);
  // Exit 2 leaves no stamp, and CycleRunner::Run then throws when it cannot read three fields.
  if (!stampPath) return 2;
  std::FILE* stamp = std::fopen(stampPath, "w");
  if (!stamp) return 2;
  const double end = MonotonicSeconds();
  std::fprintf(stamp, "%.9f %.9f %lld\n", start, end, workBytes);
  return std::fclose(stamp) == 0 ? 0 : 2;
}

// --------------------------------------------------------------- options

struct Options {
  // Looked up in PATH; a positional argument sets it, the last one winning, over the
  // REFKANJI_DEFAULT_PROGRAM build default.
  std::string refkanji;
  // Each size gets its own RunSize pass; an empty list, from --size 0, runs only the given texts.
  std::vector<std::uint64_t> sizesMiB = {16};
  std::uint64_t stepMiB = 16;  // each text of the in-process step figures
  // RunSize takes max(1, size/8) for 0, so 16 MiB gives 2 MiB and 4 MiB gives 1 MiB.
  std::uint64_t smallMiB = 0;  // 0: an eighth of sizeMiB
  // Each figure keeps the best of this many rounds; ParseOptions refuses anything below 1.
  int runs = 3;
  std::uint64_t seed = 1;
  std::string dir;
  bool keep = false;
  bool stepsOnly = false;  // only the in-process step figures
  std::vector<std::string> texts;  // given texts, run besides the generated ones
};

// Code 0, for --help, prints to standard output; any other code, for a bad command line, prints to
// standard error.
[[noreturn]] void Usage(int code) {
  std::fprintf(code ? stderr : stdout,
               "usage: refkanji_bench [path/to/refkanji] [--size MiB[,MiB...]] [--small MiB]\n"
               "                      [--step MiB] [--runs N] [--seed N] [--dir DIR] [--keep]\n"
               "                      [--steps-only] [--text FILE]...\n"
               "  --size   the main file sizes (default 16; 64,256 for the closing figures)\n"
               "  --step   each text of the in-process step figures (default 16)\n"
               "  --small  the second size for the memory check (default size/8)\n"
               "  --runs   runs per figure, the best one counts (default 3)\n"
               "  --dir    where the private work folder goes (default $TMPDIR or /tmp)\n"
               "  --keep   leave the generated files behind\n"
               "  --steps-only  only the in-process figures of each step\n"
               "  --text   a given text, run on every kernel tier besides the generated\n"
               "           ones (UTF-8 mode where it is UTF-8, else ANSI mode); repeatable.\n"
               "           --size 0 leaves the generated ones out\n");
  std::exit(code);
}

std::uint64_t Number(const std::string& text, const char* what) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  // Rejects out-of-range values (ERANGE), an empty text and any trailing character, so both '12x'
  // and '' end in Usage(2).
  if (errno || text.empty() || *end) {
    std::fprintf(stderr, "refkanji_bench: %s wants a number, not '%s'\n", what, text.c_str());
    Usage(2);
  }
  return v;
}

// Parses left to right; a later option overrides an earlier one, except --text, which accumulates.
Options ParseOptions(int argc, char** argv) {
  Options o;
#ifdef REFKANJI_DEFAULT_PROGRAM
  // Build-time default program, replaced by any positional argument.
  o.refkanji = REFKANJI_DEFAULT_PROGRAM;
#endif
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    const auto eq = arg.find('=');
    // Only long options take the --name=value form; the value is split off and the name compared
    // as usual.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    // Returns the =value when there was one, else consumes the following argument; a missing one
    // ends in Usage(2).
    auto next = [&]() -> std::string {
      if (!value.empty()) return value;
      if (i + 1 >= argc) Usage(2);
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") Usage(0);
    else if (arg == "--size") {
      o.sizesMiB.clear();
      std::string list = next();
      // Splits on commas, the last piece ending at the text's end: '64,256' gives 64 then 256, and
      // a trailing comma yields an empty piece that Number rejects.
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        o.sizesMiB.push_back(Number(list.substr(at, comma - at), "--size"));
        at = comma + 1;
      }
    }
    else if (arg == "--step") o.stepMiB = Number(next(), "--step");
    else if (arg == "--small") o.smallMiB = Number(next(), "--small");
    else if (arg == "--runs") o.runs = static_cast<int>(Number(next(), "--runs"));
    else if (arg == "--seed") o.seed = Number(next(), "--seed");
    else if (arg == "--dir") o.dir = next();
    else if (arg == "--keep") o.keep = true;
    else if (arg == "--steps-only") o.stepsOnly = true;
    else if (arg == "--text") o.texts.push_back(next());
    else if (arg.rfind("-", 0) == 0) Usage(2);
    else o.refkanji = arg;
  }
  if (o.refkanji.empty()) Usage(2);
  // --size 0: no generated texts, for a run on given ones only.
  if (o.sizesMiB == std::vector<std::uint64_t>{0}) o.sizesMiB.clear();
  // Any other zero, as in '0,16', is refused.
  for (std::uint64_t size : o.sizesMiB)
    if (size == 0) Usage(2);
  // --runs 0 is refused, since every figure is a best of at least one round.
  if (o.runs < 1) Usage(2);
  return o;
}

// ------------------------------------------------------------- workspace

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The stream is checked only after the write, so a failed open and a failed write both throw
  // here.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::uint64_t FileSize(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // A missing file counts as 0 bytes rather than throwing.
  return ec ? 0 : size;
}

void CopyFile(const fs::path& from, const fs::path& to) {
  // std::filesystem::copy_file fails on an existing target by default, so the old one is removed
  // first.
  fs::remove(to);
  fs::copy_file(from, to);
}

// The private folder of one benchmark: settings for both editors, the
// work file directory, the generated files.
class Workspace {
 public:
  // Builds a fresh folder under --dir, else $TMPDIR, else /tmp, with tmp for work files, bin for
  // the editor link and one settings folder per editor.
  Workspace(const Options& options, const std::string& self) : keep_(options.keep) {
    std::string base = options.dir;
    if (base.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = base + "/refkanji-bench.XXXXXX";
    // mkdtemp replaces the XXXXXX in place and makes the folder, so pattern then holds its real
    // name.
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a folder in " + base + ": " + std::strerror(errno));
    root_ = pattern;
    fs::create_directory(root_ / "tmp");
    fs::create_directory(root_ / "bin");
    fs::create_directory(root_ / "config-true");
    fs::create_directory(root_ / "config-stamp");
    editor_ = root_ / "bin" / kEditorName;
    // The link points at this binary's real path, so starting it by the link's name makes main run
    // RunAsStampEditor.
    fs::create_symlink(self, editor_);
    // The editor path is written unquoted into refkanji.ini, so a folder whose path holds any of
    // these characters is refused.
    if (editor_.string().find_first_of(" \t\n\"'\\$`;&|<>()*?[#~=%") != std::string::npos)
      throw std::runtime_error("the folder " + root_.string() +
                               " needs a shell to name; pick another with --dir");
    // Two settings folders, one naming /bin/true and one naming the stamp editor; CycleRunner
    // picks one through XDG_CONFIG_HOME.
    WriteText(root_ / "config-true" / "refkanji.ini", "[Editor]\nProgram=/bin/true\n");
    WriteText(root_ / "config-stamp" / "refkanji.ini",
              "[Editor]\nProgram=" + editor_.string() + "\n");
  }
  // With --keep only the folder's name is printed and the files stay.
  ~Workspace() {
    if (keep_) {
      std::printf("files kept in %s\n", root_.c_str());
      return;
    }
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ec);
  }

  fs::path File(const std::string& name) const { return root_ / name; }
  fs::path TempDir() const { return root_ / "tmp"; }
  // true gives the stamp editor's settings, false those naming /bin/true.
  fs::path Config(bool stamp) const { return root_ / (stamp ? "config-stamp" : "config-true"); }

 private:
  bool keep_;
  fs::path root_;
  fs::path editor_;
};

// ----------------------------------------------------------------- cycle

struct Cycle {
  double total = 0;
  double cpu = 0;  // user + system
  // Set only by a stamped run; other runs leave them 0.
  double step1 = 0, editor = 0, step3 = 0;  // with the stamp editor only
  long peakRssKiB = 0;
  // workBytes is the work file's size as the stamp editor saw it; backBytes is the source's size
  // after refkanji wrote it back.
  std::uint64_t workBytes = 0, backBytes = 0;
};

// Runs refkanji once on a fresh copy of a master file and turns the ChildRun, plus the stamp file
// for stamped runs, into a Cycle; Best and Keep fold several runs into best figures.
class CycleRunner {
 public:
  CycleRunner(const Options& options, const Workspace& ws) : options_(options), ws_(ws) {}

  // The kernel tier the program is told to take; empty: its own choice.
  void SetTier(std::string tier) { tier_ = std::move(tier); }

  // Each run copies master to source.txt, so refkanji always edits an untouched file, and removes
  // that copy afterwards.
  Cycle Run(const fs::path& master, bool utf8, bool stamp) {
    const fs::path source = ws_.File("source.txt");
    const fs::path stampFile = ws_.File("stamp");
    CopyFile(master, source);
    // A stamp left by an earlier run would otherwise be read as this one's.
    fs::remove(stampFile);
    ::sync();

    ChildSpec spec;
    spec.argv = {options_.refkanji};
    if (utf8) spec.argv.push_back("-u");
    spec.argv.push_back(source.string());
    // XDG_CONFIG_HOME picks the refkanji.ini naming /bin/true or the stamp editor, and TMPDIR puts
    // work files in the folder checked below; the stamp variable is set even for /bin/true, which
    // ignores it.
    spec.setEnv = {{"XDG_CONFIG_HOME", ws_.Config(stamp).string()},
                   {"TMPDIR", ws_.TempDir().string()},
                   {"REFKANJI_CODEPAGE", "CP932"},
                   {kStampVariable, stampFile.string()}};
    // Without a tier no REFKANJI_KERNELS is set here, and one inherited from this process, if any,
    // passes through.
    if (!tier_.empty()) spec.setEnv["REFKANJI_KERNELS"] = tier_;
    spec.stderrPath = ws_.File("refkanji.err").string();
    const ChildRun run = RunChild(spec);
    // Any output on standard error counts as failure, like a nonzero exit, and the exception ends
    // the whole benchmark in main.
    if (run.exitCode != 0 || !run.errors.empty())
      throw std::runtime_error("refkanji failed (exit " + std::to_string(run.exitCode) +
                               "): " + run.errors);

    Cycle cycle;
    cycle.total = run.seconds;
    cycle.cpu = run.cpuSeconds;
    cycle.peakRssKiB = run.peakRssKiB;
    cycle.backBytes = FileSize(source);
    // Anything still in the work folder after refkanji exits is reported and removed, so the next
    // run starts from an empty folder.
    for (const auto& left : fs::directory_iterator(ws_.TempDir())) {
      std::fprintf(stderr, "warning: work file left behind: %s\n", left.path().c_str());
      fs::remove(left.path());
    }
    // Stamped runs read start, end and work size from the file the editor wrote.
    if (stamp) {
      double start = 0, end = 0;
      long long workBytes = -1;
      std::FILE* f = std::fopen(stampFile.c_str(), "r");
      if (!f || std::fscanf(f, "%lf %lf %lld", &start, &end, &workBytes) != 3)
        throw std::runtime_error("the stamp editor left no stamp");
      std::fclose(f);
      // Both processes read the same CLOCK_MONOTONIC, so the stamps compare with run.startedAt:
      // fork at 100.000, editor start 100.400, end 100.401 and a 0.900 s run give step1 0.400 s,
      // editor 0.001 s and step3 100.900 - 100.401 = 0.499 s.
      cycle.step1 = start - run.startedAt;
      cycle.editor = end - start;
      cycle.step3 = run.startedAt + run.seconds - end;
      // -1, meaning no work file was seen, becomes 0, which Keep treats as nothing to record.
      cycle.workBytes = workBytes < 0 ? 0 : static_cast<std::uint64_t>(workBytes);
    }
    fs::remove(source);
    return cycle;
  }

  // The best of `runs` cycles, each figure on its own; the peak memory
  // is the largest seen.
  Cycle Best(const fs::path& master, bool utf8, bool stamp, int runs) {
    // Starts from NoneYet, so the first run's times replace the max() placeholders.
    Cycle best = NoneYet();
    for (int i = 0; i < runs; ++i) Keep(best, Run(master, utf8, stamp));
    return best;
  }

  // Times start at the largest double so the first min replaces them; peak RSS and sizes start at
  // 0.
  static Cycle NoneYet() {
    Cycle c;
    c.total = c.cpu = c.step1 = c.step3 = c.editor = std::numeric_limits<double>::max();
    return c;
  }
  // Each time is the least seen, independently of the others, so step1 and step3 may come from
  // different runs than total; peak RSS is the most seen.
  static void Keep(Cycle& best, const Cycle& c) {
    best.total = std::min(best.total, c.total);
    best.cpu = std::min(best.cpu, c.cpu);
    best.step1 = std::min(best.step1, c.step1);
    best.editor = std::min(best.editor, c.editor);
    best.step3 = std::min(best.step3, c.step3);
    best.peakRssKiB = std::max(best.peakRssKiB, c.peakRssKiB);
    // Only stamped runs record a work size, so a /bin/true run leaves the stamped one standing;
    // backBytes is simply the latest.
    if (c.workBytes) best.workBytes = c.workBytes;
    best.backBytes = c.backBytes;
  }

 private:
  const Options& options_;
  const Workspace& ws_;
  std::string tier_;
};

// ----------------------------------------------------------------- tools

struct ToolTime {
  // False until a run succeeds, and again after any failure; the report then prints the note
  // instead of figures.
  bool ran = false;
  double seconds = 0;
  double cpu = 0;
  long peakRssKiB = 0;
  std::uint64_t outBytes = 0;
  // Why the tool did not run, or which fallback flag it needed.
  std::string note;
};

// One tool, timed once per round; the best round counts.
class Tool {
 public:
  // A program not found in PATH marks the tool failed at once, so Run does nothing and the report
  // prints 'not installed'.
  Tool(std::vector<std::string> argv, fs::path in, fs::path out, std::string fallbackFlag = "")
      : argv_(std::move(argv)), in_(std::move(in)), out_(std::move(out)),
        fallbackFlag_(std::move(fallbackFlag)) {
    time_.seconds = time_.cpu = std::numeric_limits<double>::max();
    if (FindInPath(argv_[0]).empty()) {
      time_.note = argv_[0] + " not installed";
      failed_ = true;
    }
  }

  // Feeds in_ on standard input and catches standard output in out_, with the error text in
  // tool.err.
  void Run(const Workspace& ws) {
    if (failed_) return;
    ::sync();
    ChildSpec spec;
    spec.argv = argv_;
    spec.stdinPath = in_.string();
    spec.stdoutPath = out_.string();
    spec.stderrPath = ws.File("tool.err").string();
    const ChildRun run = RunChild(spec);
    if (run.exitCode != 0) {
      // A first failure with a fallback flag inserts that flag after the program name and runs
      // again once; the note it sets stops a second retry. iconv into CP932 gets -c this way.
      if (!fallbackFlag_.empty() && !time_.ran && time_.note.empty()) {
        argv_.insert(argv_.begin() + 1, fallbackFlag_);
        time_.note = "needed " + fallbackFlag_;
        Run(ws);
        return;
      }
      // Any other failure keeps the first 200 bytes of the error text and stops the tool for later
      // rounds, clearing ran even after earlier successes.
      time_.note = "exit " + std::to_string(run.exitCode) + ": " + run.errors.substr(0, 200);
      time_.ran = false;
      failed_ = true;
      return;
    }
    time_.ran = true;
    // Times keep the least of all successful rounds, peak RSS the most.
    time_.seconds = std::min(time_.seconds, run.seconds);
    time_.cpu = std::min(time_.cpu, run.cpuSeconds);
    time_.peakRssKiB = std::max(time_.peakRssKiB, run.peakRssKiB);
    // Output size of the latest run, used as the next tool's input size in the report.
    time_.outBytes = FileSize(out_);
  }

  const ToolTime& Time() const { return time_; }
  const fs::path& Output() const { return out_; }

 private:
  std::vector<std::string> argv_;
  fs::path in_, out_;
  std::string fallbackFlag_;
  ToolTime time_;
  bool failed_ = false;
};

// ---------------------------------------------------------------- report

double Rate(std::uint64_t bytes, double seconds) {
  // MiB per second, 0 when the time is not positive: 64 MiB in 0.5 s gives 128.0.
  return seconds > 0 ? static_cast<double>(bytes) / kMiB / seconds : 0;
}

std::string MiB(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / kMiB);
  return text;
}

std::string TimeAndRate(double seconds, std::uint64_t bytes) {
  char text[48];
  std::snprintf(text, sizeof text, "%8.3f s %7.1f MiB/s", seconds, Rate(bytes, seconds));
  return text;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%8.3f s", seconds);
  return text;
}

// ru_maxrss is in KiB on Linux, so dividing by 1024 gives MiB.
std::string Rss(long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024.0);
  return text;
}

// One row of the two-column table, UTF-8 mode beside ANSI mode.
void Row(const char* label, const std::string& utf8, const std::string& ansi) {
  std::printf("  %-32s %-24s %-24s\n", label, utf8.c_str(), ansi.c_str());
}

// The rate uses the input size the caller passes for that tool.
void ToolRow(const char* label, const ToolTime& t, std::uint64_t inputBytes) {
  if (!t.ran) {
    std::printf("  %-46s n/a (%s)\n", label, t.note.c_str());
    return;
  }
  std::printf("  %-46s %s  cpu %6.3f s  peak %s%s%s\n", label,
              TimeAndRate(t.seconds, inputBytes).c_str(), t.cpu, Rss(t.peakRssKiB).c_str(),
              t.note.empty() ? "" : "  ", t.note.c_str());
}

// Other work on the machine stretches wall times; the cpu times beside
// them are the figures to trust when it does.
void ReportLoad(const char* when) {
  double load = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    // The first field of /proc/loadavg is the one-minute average; an unreadable file counts as 0.
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  // Busy when the load passes half the online CPUs: 4.5 on 8 CPUs is flagged, 3.9 is not.
  std::printf("load average %s: %.2f on %ld CPUs%s\n", when, load, cpus,
              load > 0.5 * static_cast<double>(cpus) ? "  (busy machine: wall times are inflated)"
                                                       : "");
}

// Peak RSS counts as flat when the large file's peak is within a tenth plus 1024 KiB of the small
// one's: 20000 KiB allows up to 23024 KiB.
bool Flat(long small, long large) { return large <= small + small / 10 + 1024; }

struct ModeFigures {
  // overhead is the best cycle on an empty file, whole comes from the /bin/true rounds, split from
  // the stamped rounds, and smallWhole from one run on the small file for the memory check.
  Cycle overhead, whole, split, smallWhole;
  std::uint64_t sourceBytes = 0, smallBytes = 0;
};

// ------------------------------------------------------------ copy floor

// Copies one file to another through a buffer the size the program's own
// reader and writer use; fsync before closing when asked.
void CopyBytes(const fs::path& from, const fs::path& to, bool durable) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0) throw std::runtime_error("copy floor: cannot open " + from.string());
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) throw std::runtime_error("copy floor: read failed");
    if (got == 0) break;
    // write may take fewer bytes than asked, so the rest of the chunk is written until all of it
    // is out.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0) throw std::runtime_error("copy floor: write failed");
      done += put;
    }
  }
  // Only the copy beside the source is fsynced; the work-file copy is not.
  if (durable && ::fsync(out) != 0) throw std::runtime_error("copy floor: fsync failed");
  ::close(in);
  if (::close(out) != 0) throw std::runtime_error("copy floor: close failed");
}

// What the cycle cannot avoid, done in this process the way the cycle
// does it: the source copied to a work file in the work folder, the work
// file copied to a new file beside the source, fsync, rename over the
// source (and fsync of its folder), the work file removed. No conversion.
struct Floor {
  double seconds = std::numeric_limits<double>::max();
  double cpu = std::numeric_limits<double>::max();  // user + system of this process
};

// User plus system time of this process, so the floor's cpu is what the copies cost here.
double CpuSeconds() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Copies master to source.txt, then times the copies with the work copy in the same tmp folder
// CycleRunner's runs use.
Floor CopyFloor(const fs::path& master, const Workspace& ws) {
  const fs::path source = ws.File("source.txt");
  const fs::path work = ws.TempDir() / "floor-work.txt";
  const fs::path fresh = ws.File("source.txt.floor");
  CopyFile(master, source);
  ::sync();
  // Timing starts after sync, so write-back of the setup copy is not counted.
  const double cpuStart = CpuSeconds();
  const double start = MonotonicSeconds();
  CopyBytes(source, work, false);
  CopyBytes(work, fresh, true);
  if (::rename(fresh.c_str(), source.c_str()) != 0)
    throw std::runtime_error("copy floor: rename failed");
  // Failure to open the folder silently skips its fsync.
  const int dir = ::open(source.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  ::unlink(work.c_str());
  Floor floor;
  floor.seconds = MonotonicSeconds() - start;
  floor.cpu = CpuSeconds() - cpuStart;
  // The replaced source is removed after the clock stops.
  fs::remove(source);
  return floor;
}

// ---------------------------------------------------- one size, all rows

void RunSize(const Options& options, const Workspace& ws, CycleRunner& cycles,
             std::uint64_t sizeMiB) {
  const std::uint64_t smallMiB =
      options.smallMiB ? options.smallMiB : std::max<std::uint64_t>(1, sizeMiB / 8);
  // MiB to bytes: 16 << 20 = 16777216.
  const std::uint64_t mainBytes = sizeMiB << 20;
  const std::uint64_t smallBytes = smallMiB << 20;
  const fs::path utf8Main = ws.File("utf8.txt"), ansiMain = ws.File("cp932.txt");
  const fs::path ansiUncarried = ws.File("cp932-uncarried.txt");
  const fs::path utf8Small = ws.File("utf8-small.txt"), ansiSmall = ws.File("cp932-small.txt");
  const fs::path empty = ws.File("empty.txt");
  WriteText(empty, "");

  std::printf("\n================ %llu MiB ================\n",
              static_cast<unsigned long long>(sizeMiB));
  ReportLoad("at the start");
  // Generation time is printed but lies outside every measurement.
  const double genStart = MonotonicSeconds();
  const GeneratedFile utf8 = GenerateFile(utf8Main, FileEncoding::kUtf8, mainBytes, options.seed);
  const GeneratedFile ansi = GenerateFile(ansiMain, FileEncoding::kCp932, mainBytes, options.seed);
  const GeneratedFile uncarried = GenerateFile(ansiUncarried, FileEncoding::kCp932, mainBytes,
                                               options.seed, TextMix::kUncarried);
  const GeneratedFile utf8S = GenerateFile(utf8Small, FileEncoding::kUtf8, smallBytes, options.seed);
  const GeneratedFile ansiS = GenerateFile(ansiSmall, FileEncoding::kCp932, smallBytes, options.seed);
  std::printf("generated in %.1f s\n", MonotonicSeconds() - genStart);
  auto describe = [](const char* name, const GeneratedFile& g) {
    std::printf("  %-10s %s, %llu lines, %llu valid and %llu invalid references, "
                "%llu characters outside the repertoire\n",
                name, MiB(g.bytes).c_str(), static_cast<unsigned long long>(g.lines),
                static_cast<unsigned long long>(g.validReferences),
                static_cast<unsigned long long>(g.invalidReferences),
                static_cast<unsigned long long>(g.outsideCharacters));
  };
  describe("UTF-8", utf8);
  describe("CP932", ansi);
  describe("CP932 (b)", uncarried);
  std::printf("  (b): the same mixture with every twentieth piece a reference to a character\n"
              "  of the repertoire that CP932 cannot carry\n");
  std::fflush(stdout);

  // Index 0 holds UTF-8 mode, index 1 ANSI mode.
  ModeFigures modes[2];
  for (int m = 0; m < 2; ++m) {
    const bool isUtf8 = m == 0;
    ModeFigures& f = modes[m];
    f.sourceBytes = isUtf8 ? utf8.bytes : ansi.bytes;
    f.smallBytes = isUtf8 ? utf8S.bytes : ansiS.bytes;
    // The overhead and the small-file memory run happen once before the rounds; the small file
    // gets a single run since only its peak RSS is reported.
    f.overhead = cycles.Best(empty, isUtf8, /*stamp=*/false, options.runs);
    f.smallWhole = cycles.Best(isUtf8 ? utf8Small : ansiSmall, isUtf8, false, 1);
    // split and whole are filled by Keep in the rounds below.
    f.split = f.whole = CycleRunner::NoneYet();
  }
  // Unless --keep, the small files are removed right away, so they take no space during the
  // rounds.
  if (!options.keep) {
    fs::remove(utf8Small);
    fs::remove(ansiSmall);
  }
  // Best of the ANSI cycles on file (b), compared later with iconv on the same file.
  Cycle uncarriedCycle = CycleRunner::NoneYet();
  Floor floor;

  // uconv reads what nkf wrote, the second iconv what the first wrote.
  Tool nkfTool({"nkf", "--numchar-input", "-w"}, utf8Main, ws.File("nkf.out"));
  Tool uconvTool({"uconv", "-f", "utf-8", "-t", "cp932", "--callback", "escape-xml-hex"},
                 ws.File("nkf.out"), ws.File("uconv.out"));
  Tool toUtf8Tool({"iconv", "-f", "CP932", "-t", "UTF-8"}, ansiMain, ws.File("iconv.utf8"));
  Tool toCp932Tool({"iconv", "-f", "UTF-8", "-t", "CP932"}, ws.File("iconv.utf8"),
                   ws.File("iconv.cp932"), "-c");
  Tool toUtf8ToolB({"iconv", "-f", "CP932", "-t", "UTF-8"}, ansiUncarried, ws.File("iconvb.utf8"));
  Tool toCp932ToolB({"iconv", "-f", "UTF-8", "-t", "CP932"}, ws.File("iconvb.utf8"),
                    ws.File("iconvb.cp932"), "-c");

  // Every round runs everything once, so that each figure's best comes
  // from the same stretch of whatever else the machine is doing.
  for (int round = 1; round <= options.runs; ++round) {
    std::printf("round %d of %d...\n", round, options.runs);
    std::fflush(stdout);
    // The floor both first and right behind the UTF-8 cycles: in a
    // virtual machine, memory the system has just handed back to the host
    // costs a fault on the host at its first write, and writing hundreds
    // of MiB into it costs more than the copy. Whichever runs first in a
    // round pays that; the best of the two does not.
    auto runFloor = [&] {
      const Floor f = CopyFloor(utf8Main, ws);
      floor.seconds = std::min(floor.seconds, f.seconds);
      floor.cpu = std::min(floor.cpu, f.cpu);
    };
    runFloor();
    for (int m = 0; m < 2; ++m) {
      const bool isUtf8 = m == 0;
      ModeFigures& f = modes[m];
      const fs::path& master = isUtf8 ? utf8Main : ansiMain;
      // Stamped and /bin/true runs alternate on the same master, each folded by Keep into its own
      // figure.
      CycleRunner::Keep(f.split, cycles.Run(master, isUtf8, /*stamp=*/true));
      CycleRunner::Keep(f.whole, cycles.Run(master, isUtf8, /*stamp=*/false));
      if (isUtf8) runFloor();
    }
    // File (b) runs in ANSI mode only, without a stamp.
    CycleRunner::Keep(uncarriedCycle, cycles.Run(ansiUncarried, false, /*stamp=*/false));
    nkfTool.Run(ws);
    // When nkf fails, its output file is replaced by the UTF-8 source, so uconv still gets input.
    if (!nkfTool.Time().ran) CopyFile(utf8Main, nkfTool.Output());
    uconvTool.Run(ws);
    toUtf8Tool.Run(ws);
    toCp932Tool.Run(ws);
    toUtf8ToolB.Run(ws);
    toCp932ToolB.Run(ws);
  }
  // Tool outputs are removed even with --keep; only the generated files are kept.
  for (const Tool* t : {&nkfTool, &uconvTool, &toUtf8Tool, &toCp932Tool, &toUtf8ToolB,
                        &toCp932ToolB}) {
    std::error_code ec;
    fs::remove(t->Output(), ec);
  }
  // The main files go only now, after the last round, since every round reads them.
  if (!options.keep)
    for (const fs::path& f : {utf8Main, ansiMain, ansiUncarried}) fs::remove(f);
  const ToolTime& nkf = nkfTool.Time();
  const ToolTime& uconv = uconvTool.Time();
  const ToolTime& toUtf8 = toUtf8Tool.Time();
  const ToolTime& toCp932 = toCp932Tool.Time();
  const ToolTime& toUtf8B = toUtf8ToolB.Time();
  const ToolTime& toCp932B = toCp932ToolB.Time();

  ReportLoad("at the end");

  // ------------------------------------------------------------ the table
  const ModeFigures& u = modes[0];
  const ModeFigures& a = modes[1];
  std::printf("\n");
  Row("", "UTF-8 mode (-u)", "ANSI mode (CP932)");
  Row("source file", MiB(u.sourceBytes), MiB(a.sourceBytes));
  // The work size comes from the stamped runs, the only ones that record it; the written-back size
  // from the /bin/true runs.
  Row("work file (UTF-8, BOM, CRLF)", MiB(u.split.workBytes), MiB(a.split.workBytes));
  Row("written back", MiB(u.whole.backBytes), MiB(a.whole.backBytes));
  std::printf("  speed in MiB of source file per second:\n");
  Row("step 1 source -> work file", TimeAndRate(u.split.step1, u.sourceBytes),
      TimeAndRate(a.split.step1, a.sourceBytes));
  Row("step 3 work file -> source", TimeAndRate(u.split.step3, u.sourceBytes),
      TimeAndRate(a.split.step3, a.sourceBytes));
  Row("whole cycle (editor /bin/true)", TimeAndRate(u.whole.total, u.sourceBytes),
      TimeAndRate(a.whole.total, a.sourceBytes));
  Row("  cpu time of the whole cycle", Seconds(u.whole.cpu), Seconds(a.whole.cpu));
  Row("  whole cycle, stamped runs", Seconds(u.split.total), Seconds(a.split.total));
  Row("fixed overhead (empty file)", Seconds(u.overhead.total), Seconds(a.overhead.total));
  std::printf("  peak RSS of refkanji (ru_maxrss):\n");
  Row(("  at " + MiB(u.smallBytes) + " / " + MiB(a.smallBytes)).c_str(),
      Rss(u.smallWhole.peakRssKiB), Rss(a.smallWhole.peakRssKiB));
  Row(("  at " + MiB(u.sourceBytes) + " / " + MiB(a.sourceBytes)).c_str(),
      Rss(u.whole.peakRssKiB), Rss(a.whole.peakRssKiB));
  // YES marks a peak that grew more than Flat allows between the small and the main file.
  Row("  grows with file size?", Flat(u.smallWhole.peakRssKiB, u.whole.peakRssKiB) ? "no" : "YES",
      Flat(a.smallWhole.peakRssKiB, a.whole.peakRssKiB) ? "no" : "YES");

  std::printf("\n  tools on the same data (MiB/s of their input):\n");
  ToolRow("nkf --numchar-input -w          (UTF-8 file)", nkf, u.sourceBytes);
  // When nkf did not run, uconv's input was the copied UTF-8 source, so its rate uses that size.
  ToolRow("uconv ... --callback escape-xml-hex (nkf out)", uconv,
          nkf.ran ? nkf.outBytes : u.sourceBytes);
  // The back-to-back line sums both tools' best times, which may come from different rounds.
  if (nkf.ran && uconv.ran)
    std::printf("  %-46s %8.3f s %14s cpu %6.3f s\n", "nkf then uconv, back to back",
                nkf.seconds + uconv.seconds, "", nkf.cpu + uconv.cpu);
  ToolRow("iconv -f CP932 -t UTF-8         (CP932 file)", toUtf8, a.sourceBytes);
  ToolRow("iconv -f UTF-8 -t CP932         (its output)", toCp932, toUtf8.outBytes);
  if (toUtf8.ran && toCp932.ran)
    std::printf("  %-46s %8.3f s %14s cpu %6.3f s\n", "iconv both ways",
                toUtf8.seconds + toCp932.seconds, "", toUtf8.cpu + toCp932.cpu);
  ToolRow("iconv -f CP932 -t UTF-8    (CP932 file (b))", toUtf8B, uncarried.bytes);
  ToolRow("iconv -f UTF-8 -t CP932         (its output)", toCp932B, toUtf8B.outBytes);
  if (toUtf8B.ran && toCp932B.ran)
    std::printf("  %-46s %8.3f s %14s cpu %6.3f s\n", "iconv both ways (b)",
                toUtf8B.seconds + toCp932B.seconds, "", toUtf8B.cpu + toCp932B.cpu);

  std::printf("\n  UTF-8 cycle, the copy floor and the peers (same file, same rounds):\n");
  std::printf("  %-58s %8.3f s   cpu %6.3f s\n",
              "copy floor (copy to work file, copy back, fsync, rename)", floor.seconds, floor.cpu);
  if (nkf.ran && uconv.ran)
    std::printf("  %-58s %8.3f s\n", "peers: nkf --numchar-input -w + uconv escape-xml-hex",
                nkf.seconds + uconv.seconds);
  std::printf("  %-58s %8.3f s   cpu %6.3f s\n", "ours: the whole UTF-8 cycle", u.whole.total,
              u.whole.cpu);

  std::printf("\n  targets:\n");
  // A 1.2 s cycle over a 0.9 s floor is 1.33x, which meets the 1.5x target.
  const double overFloor = u.whole.total / floor.seconds;
  std::printf("  UTF-8 cycle / copy floor: %.2fx  (target <= 1.5x)  %s   [cpu time: %.2fx]\n",
              overFloor, overFloor <= 1.5 ? "met" : "MISSED", u.whole.cpu / floor.cpu);
  if (nkf.ran && uconv.ran)
    std::printf("  peers / UTF-8 cycle: %.2fx faster than nkf+uconv   [cpu time: %.2fx]\n",
                (nkf.seconds + uconv.seconds) / u.whole.total,
                (nkf.cpu + uconv.cpu) / u.whole.cpu);
  if (toUtf8.ran && toCp932.ran) {
    // ANSI cycle time over the sum of both iconv runs: 1.0 or less means the cycle is no slower
    // than the round trip.
    const double ratio = a.whole.total / (toUtf8.seconds + toCp932.seconds);
    std::printf("  ANSI cycle / iconv both ways: %.2fx the time  (target <= 1x)  %s"
                "   [cpu time: %.2fx]\n",
                ratio, ratio <= 1.0 ? "met" : "MISSED", a.whole.cpu / (toUtf8.cpu + toCp932.cpu));
  }
  if (toUtf8B.ran && toCp932B.ran) {
    const double ratio = uncarriedCycle.total / (toUtf8B.seconds + toCp932B.seconds);
    std::printf("  ANSI cycle / iconv both ways on (b): %.3f s / %.3f s = %.2fx  (target <= 1x)"
                "  %s   [cpu time: %.2fx]\n",
                uncarriedCycle.total, toUtf8B.seconds + toCp932B.seconds, ratio,
                ratio <= 1.0 ? "met" : "MISSED",
                uncarriedCycle.cpu / (toUtf8B.cpu + toCp932B.cpu));
  }
  // yes only when both modes stay flat.
  std::printf("  peak RSS flat in the file size: %s\n",
              Flat(u.smallWhole.peakRssKiB, u.whole.peakRssKiB) &&
                      Flat(a.smallWhole.peakRssKiB, a.whole.peakRssKiB)
                  ? "yes"
                  : "NO");
  for (const ModeFigures* f : {&u, &a}) {
    // A source that comes back more than three times its size triggers the note: 16 MiB returned
    // as 50 MiB would.
    if (f->whole.backBytes > 3 * f->sourceBytes) {
      std::printf("\n  note: the %s file came back %.1fx its size: nearly every character went\n"
                  "  back as a reference, so this build's repertoire looks empty.\n",
                  f == &u ? "UTF-8" : "ANSI",
                  static_cast<double>(f->whole.backBytes) / static_cast<double>(f->sourceBytes));
    }
  }
  std::printf("\n  steps are split by an editor that stamps the monotonic clock at its start and\n"
              "  end; each step includes its share of process start-up and exit, and step 3\n"
              "  includes the fsync and replacing of the source and removing the work file.\n"
              "  Each figure is its own best round, so the steps need not add up to the whole.\n");
  std::fflush(stdout);
}

// ------------------------------------------------------- a given text

// Valid UTF-8 with at least one character beyond ASCII: the program's
// UTF-8 mode; anything else is taken as the code page's text.
bool LooksLikeUtf8(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The whole file is read into memory.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool beyondAscii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // The lead byte gives the length: below 0x80 one, 0xC2 to 0xDF two, 0xE0 to 0xEF three, 0xF0
    // and up four; 0x80 to 0xC1 give 0, which is no lead.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    // Rejected: a bad lead, a sequence cut off by the end of the file, or a lead above 0xF4.
    if (length == 0 || i + length > bytes.size() || lead > 0xF4) return false;
    // Each following byte must have the form 10xxxxxx: C3 A9 passes, C3 41 does not.
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    beyondAscii = beyondAscii || length > 1;
    i += length;
  }
  // An empty or pure-ASCII file returns false and runs in ANSI mode.
  return beyondAscii;
}

// One given text: the copy floor, the cycle on each kernel tier this
// processor runs (steps split by the stamp editor), and the peers, all in
// the same rounds.
void RunText(const Options& options, const Workspace& ws, CycleRunner& cycles,
             const std::string& text) {
  const fs::path master = ws.File("given.txt");
  // The given text is copied into the workspace and every run works on copies of that copy, so the
  // given file itself is not edited.
  CopyFile(text, master);
  const bool utf8 = LooksLikeUtf8(master);
  const std::uint64_t bytes = FileSize(master);
  std::printf("\n================ %s ================\n", text.c_str());
  std::printf("%s, %s mode\n", MiB(bytes).c_str(), utf8 ? "UTF-8 (-u)" : "ANSI (CP932)");
  ReportLoad("at the start");

  std::vector<std::string> tiers;
  // Only tiers for which RunnableUtf8Kernels returns true are run, each named by TierName for
  // REFKANJI_KERNELS.
  for (const KernelTier tier : kKernelTiers)
    if (RunnableUtf8Kernels(tier)) tiers.push_back(TierName(tier));
  // One best Cycle per tier, in the order of tiers.
  std::vector<Cycle> whole(tiers.size(), CycleRunner::NoneYet());
  std::vector<Cycle> split(tiers.size(), CycleRunner::NoneYet());
  Floor floor;
  // The peers: references decoded by nkf, then written back by
  // uconv with what the target lacks as hexadecimal references.
  Tool nkfTool({"nkf", "--numchar-input", utf8 ? "-Ww" : "-Sw"}, master, ws.File("nkf.out"));
  // uconv writes back in the mode's own encoding.
  Tool uconvTool({"uconv", "-f", "utf-8", "-t", utf8 ? "utf-8" : "cp932", "--callback",
                  "escape-xml-hex"},
                 ws.File("nkf.out"), ws.File("uconv.out"));
  for (int round = 1; round <= options.runs; ++round) {
    std::printf("round %d of %d...\n", round, options.runs);
    std::fflush(stdout);
    const Floor f = CopyFloor(master, ws);
    floor.seconds = std::min(floor.seconds, f.seconds);
    floor.cpu = std::min(floor.cpu, f.cpu);
    // Every tier runs a stamped and a /bin/true cycle in each round.
    for (std::size_t t = 0; t < tiers.size(); ++t) {
      cycles.SetTier(tiers[t]);
      CycleRunner::Keep(split[t], cycles.Run(master, utf8, /*stamp=*/true));
      CycleRunner::Keep(whole[t], cycles.Run(master, utf8, /*stamp=*/false));
    }
    // Clears the tier so cycles after this set no REFKANJI_KERNELS.
    cycles.SetTier("");
    nkfTool.Run(ws);
    // uconv runs only once nkf has succeeded in some round, since it reads nkf's output.
    if (nkfTool.Time().ran) uconvTool.Run(ws);
  }
  ReportLoad("at the end");

  std::printf("\n  copy floor %8.3f s  cpu %6.3f s\n", floor.seconds, floor.cpu);
  std::printf("  %-8s %9s %8s %9s %9s %9s %11s\n", "tier", "cycle", "/floor", "cpu", "step 1",
              "step 3", "peak RSS");
  // Each tier's whole-cycle time over the floor: 1.2 s on a 0.8 s floor prints 1.50x.
  for (std::size_t t = 0; t < tiers.size(); ++t)
    std::printf("  %-8s %8.3fs %7.2fx %8.3fs %8.3fs %8.3fs %11s\n", tiers[t].c_str(),
                whole[t].total, whole[t].total / floor.seconds, whole[t].cpu, split[t].step1,
                split[t].step3, Rss(whole[t].peakRssKiB).c_str());
  const ToolTime& nkf = nkfTool.Time();
  const ToolTime& uconv = uconvTool.Time();
  ToolRow("peer: nkf --numchar-input", nkf, bytes);
  ToolRow("peer: uconv --callback escape-xml-hex", uconv, nkf.outBytes);
  // Divides by the cycle of the last tier in the list.
  if (nkf.ran && uconv.ran && !tiers.empty())
    std::printf("  peers back to back %8.3f s: %.1fx the best tier's cycle\n",
                nkf.seconds + uconv.seconds, (nkf.seconds + uconv.seconds) / whole.back().total);
  for (const Tool* tool : {&nkfTool, &uconvTool}) {
    std::error_code ec;
    fs::remove(tool->Output(), ec);
  }
  fs::remove(master);
  std::fflush(stdout);
}

int Main(int argc, char** argv) {
  // Read before anything else, so the editor link targets this binary's real path whatever argv[0]
  // says.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const Options options = ParseOptions(argc, argv);
  // --steps-only needs no workspace and no refkanji program.
  if (options.stepsOnly) {
    ReportLoad("before the step figures");
    PrintStepThroughput(options.stepMiB << 20, options.seed, options.runs);
    return 0;
  }
  // The program is checked before the workspace is made.
  if (FindInPath(options.refkanji).empty())
    throw std::runtime_error("no program at " + options.refkanji);
  Workspace ws(options, self);
  CycleRunner cycles(options, ws);

  std::printf("refkanji_bench: %s\n", options.refkanji.c_str());
  std::printf("seed %llu, best of %d runs per figure, warm page cache\n",
              static_cast<unsigned long long>(options.seed), options.runs);
  // Generated sizes first, then given texts, all in one workspace and one CycleRunner.
  for (std::uint64_t size : options.sizesMiB) RunSize(options, ws, cycles, size);
  for (const std::string& text : options.texts) RunText(options, ws, cycles, text);
  if (options.sizesMiB.empty()) return 0;  // given texts only
  std::printf("\n");
  ReportLoad("before the step figures");
  PrintStepThroughput(options.stepMiB << 20, options.seed, options.runs);
  return 0;
}

}  // namespace
}  // namespace refkanji::bench

int main(int argc, char** argv) {
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  // Started through the editor link, the binary is the stamp editor and returns before any option
  // parsing.
  if (name == refkanji::bench::kEditorName) return refkanji::bench::RunAsStampEditor(argc, argv);
  // Any exception from the benchmark becomes one line on standard error and exit 1.
  try {
    return refkanji::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "refkanji_bench: %s\n", e.what());
    return 1;
  }
}
