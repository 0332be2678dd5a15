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
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/text_generator.h"

namespace refkanji::bench {

namespace {

namespace fs = std::filesystem;

constexpr char kEditorName[] = "refkanji-bench-editor";
constexpr char kStampVariable[] = "REFKANJI_BENCH_STAMP";
constexpr double kMiB = 1024.0 * 1024.0;

// ---------------------------------------------------------------- editor

int RunAsStampEditor(int argc, char** argv) {
  const double start = MonotonicSeconds();
  long long workBytes = -1;
  struct stat st;
  if (argc >= 2 && ::stat(argv[argc - 1], &st) == 0) workBytes = st.st_size;
  const char* stampPath = std::getenv(kStampVariable);
  if (!stampPath) return 2;
  std::FILE* stamp = std::fopen(stampPath, "w");
  if (!stamp) return 2;
  const double end = MonotonicSeconds();
  std::fprintf(stamp, "%.9f %.9f %lld\n", start, end, workBytes);
  return std::fclose(stamp) == 0 ? 0 : 2;
}

// --------------------------------------------------------------- options

struct Options {
  std::string refkanji;
  std::uint64_t sizeMiB = 16;
  std::uint64_t smallMiB = 0;  // 0: an eighth of sizeMiB
  int runs = 3;
  std::uint64_t seed = 1;
  std::string dir;
  bool keep = false;
};

[[noreturn]] void Usage(int code) {
  std::fprintf(code ? stderr : stdout,
               "usage: refkanji_bench [path/to/refkanji] [--size MiB] [--small MiB]\n"
               "                      [--runs N] [--seed N] [--dir DIR] [--keep]\n"
               "  --size   the main file size (default 16; 256 for the closing figures)\n"
               "  --small  the second size for the memory check (default size/8)\n"
               "  --runs   runs per figure, the best one counts (default 3)\n"
               "  --dir    where the private work folder goes (default $TMPDIR or /tmp)\n"
               "  --keep   leave the generated files behind\n");
  std::exit(code);
}

std::uint64_t Number(const std::string& text, const char* what) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno || text.empty() || *end) {
    std::fprintf(stderr, "refkanji_bench: %s wants a number, not '%s'\n", what, text.c_str());
    Usage(2);
  }
  return v;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
#ifdef REFKANJI_DEFAULT_PROGRAM
  o.refkanji = REFKANJI_DEFAULT_PROGRAM;
#endif
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    const auto eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    auto next = [&]() -> std::string {
      if (!value.empty()) return value;
      if (i + 1 >= argc) Usage(2);
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") Usage(0);
    else if (arg == "--size") o.sizeMiB = Number(next(), "--size");
    else if (arg == "--small") o.smallMiB = Number(next(), "--small");
    else if (arg == "--runs") o.runs = static_cast<int>(Number(next(), "--runs"));
    else if (arg == "--seed") o.seed = Number(next(), "--seed");
    else if (arg == "--dir") o.dir = next();
    else if (arg == "--keep") o.keep = true;
    else if (arg.rfind("-", 0) == 0) Usage(2);
    else o.refkanji = arg;
  }
  if (o.refkanji.empty()) Usage(2);
  if (o.sizeMiB == 0 || o.runs < 1) Usage(2);
  if (o.smallMiB == 0) o.smallMiB = std::max<std::uint64_t>(1, o.sizeMiB / 8);
  return o;
}

// ------------------------------------------------------------- workspace

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::uint64_t FileSize(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

void CopyFile(const fs::path& from, const fs::path& to) {
  fs::remove(to);
  fs::copy_file(from, to);
}

// The private folder of one benchmark: settings for both editors, the
// work file directory, the generated files.
class Workspace {
 public:
  Workspace(const Options& options, const std::string& self) : keep_(options.keep) {
    std::string base = options.dir;
    if (base.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = base + "/refkanji-bench.XXXXXX";
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a folder in " + base + ": " + std::strerror(errno));
    root_ = pattern;
    fs::create_directory(root_ / "tmp");
    fs::create_directory(root_ / "bin");
    fs::create_directory(root_ / "config-true");
    fs::create_directory(root_ / "config-stamp");
    editor_ = root_ / "bin" / kEditorName;
    fs::create_symlink(self, editor_);
    if (editor_.string().find_first_of(" \t\n\"'\\$`;&|<>()*?[#~=%") != std::string::npos)
      throw std::runtime_error("the folder " + root_.string() +
                               " needs a shell to name; pick another with --dir");
    WriteText(root_ / "config-true" / "refkanji.ini", "[Editor]\nProgram=/bin/true\n");
    WriteText(root_ / "config-stamp" / "refkanji.ini",
              "[Editor]\nProgram=" + editor_.string() + "\n");
  }
  ~Workspace() {
    if (keep_) {
      std::printf("files kept in %s\n", root_.c_str());
      return;
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path File(const std::string& name) const { return root_ / name; }
  fs::path TempDir() const { return root_ / "tmp"; }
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
  double step1 = 0, editor = 0, step3 = 0;  // with the stamp editor only
  long peakRssKiB = 0;
  std::uint64_t workBytes = 0, backBytes = 0;
};

class CycleRunner {
 public:
  CycleRunner(const Options& options, const Workspace& ws) : options_(options), ws_(ws) {}

  Cycle Run(const fs::path& master, bool utf8, bool stamp) {
    const fs::path source = ws_.File("source.txt");
    const fs::path stampFile = ws_.File("stamp");
    CopyFile(master, source);
    fs::remove(stampFile);
    ::sync();

    ChildSpec spec;
    spec.argv = {options_.refkanji};
    if (utf8) spec.argv.push_back("-u");
    spec.argv.push_back(source.string());
    spec.setEnv = {{"XDG_CONFIG_HOME", ws_.Config(stamp).string()},
                   {"TMPDIR", ws_.TempDir().string()},
                   {"REFKANJI_CODEPAGE", "CP932"},
                   {kStampVariable, stampFile.string()}};
    spec.stderrPath = ws_.File("refkanji.err").string();
    const ChildRun run = RunChild(spec);
    if (run.exitCode != 0 || !run.errors.empty())
      throw std::runtime_error("refkanji failed (exit " + std::to_string(run.exitCode) +
                               "): " + run.errors);

    Cycle cycle;
    cycle.total = run.seconds;
    cycle.cpu = run.cpuSeconds;
    cycle.peakRssKiB = run.peakRssKiB;
    cycle.backBytes = FileSize(source);
    for (const auto& left : fs::directory_iterator(ws_.TempDir())) {
      std::fprintf(stderr, "warning: work file left behind: %s\n", left.path().c_str());
      fs::remove(left.path());
    }
    if (stamp) {
      double start = 0, end = 0;
      long long workBytes = -1;
      std::FILE* f = std::fopen(stampFile.c_str(), "r");
      if (!f || std::fscanf(f, "%lf %lf %lld", &start, &end, &workBytes) != 3)
        throw std::runtime_error("the stamp editor left no stamp");
      std::fclose(f);
      cycle.step1 = start - run.startedAt;
      cycle.editor = end - start;
      cycle.step3 = run.startedAt + run.seconds - end;
      cycle.workBytes = workBytes < 0 ? 0 : static_cast<std::uint64_t>(workBytes);
    }
    fs::remove(source);
    return cycle;
  }

  // The best of `runs` cycles, each figure on its own; the peak memory
  // is the largest seen.
  Cycle Best(const fs::path& master, bool utf8, bool stamp, int runs) {
    Cycle best = NoneYet();
    for (int i = 0; i < runs; ++i) Keep(best, Run(master, utf8, stamp));
    return best;
  }

  static Cycle NoneYet() {
    Cycle c;
    c.total = c.cpu = c.step1 = c.step3 = c.editor = std::numeric_limits<double>::max();
    return c;
  }
  static void Keep(Cycle& best, const Cycle& c) {
    best.total = std::min(best.total, c.total);
    best.cpu = std::min(best.cpu, c.cpu);
    best.step1 = std::min(best.step1, c.step1);
    best.editor = std::min(best.editor, c.editor);
    best.step3 = std::min(best.step3, c.step3);
    best.peakRssKiB = std::max(best.peakRssKiB, c.peakRssKiB);
    if (c.workBytes) best.workBytes = c.workBytes;
    best.backBytes = c.backBytes;
  }

 private:
  const Options& options_;
  const Workspace& ws_;
};

// ----------------------------------------------------------------- tools

struct ToolTime {
  bool ran = false;
  double seconds = 0;
  double cpu = 0;
  long peakRssKiB = 0;
  std::uint64_t outBytes = 0;
  std::string note;
};

// One tool, timed once per round; the best round counts.
class Tool {
 public:
  Tool(std::vector<std::string> argv, fs::path in, fs::path out, std::string fallbackFlag = "")
      : argv_(std::move(argv)), in_(std::move(in)), out_(std::move(out)),
        fallbackFlag_(std::move(fallbackFlag)) {
    time_.seconds = time_.cpu = std::numeric_limits<double>::max();
    if (FindInPath(argv_[0]).empty()) {
      time_.note = argv_[0] + " not installed";
      failed_ = true;
    }
  }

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
      if (!fallbackFlag_.empty() && !time_.ran && time_.note.empty()) {
        argv_.insert(argv_.begin() + 1, fallbackFlag_);
        time_.note = "needed " + fallbackFlag_;
        Run(ws);
        return;
      }
      time_.note = "exit " + std::to_string(run.exitCode) + ": " + run.errors.substr(0, 200);
      time_.ran = false;
      failed_ = true;
      return;
    }
    time_.ran = true;
    time_.seconds = std::min(time_.seconds, run.seconds);
    time_.cpu = std::min(time_.cpu, run.cpuSeconds);
    time_.peakRssKiB = std::max(time_.peakRssKiB, run.peakRssKiB);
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

std::string Rss(long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024.0);
  return text;
}

void Row(const char* label, const std::string& utf8, const std::string& ansi) {
  std::printf("  %-32s %-24s %-24s\n", label, utf8.c_str(), ansi.c_str());
}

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
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  std::printf("load average %s: %.2f on %ld CPUs%s\n", when, load, cpus,
              load > 0.5 * static_cast<double>(cpus) ? "  (busy machine: wall times are inflated)"
                                                       : "");
}

bool Flat(long small, long large) { return large <= small + small / 10 + 1024; }

struct ModeFigures {
  Cycle overhead, whole, split, smallWhole;
  std::uint64_t sourceBytes = 0, smallBytes = 0;
};

int Main(int argc, char** argv) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const Options options = ParseOptions(argc, argv);
  if (FindInPath(options.refkanji).empty())
    throw std::runtime_error("no program at " + options.refkanji);
  Workspace ws(options, self);
  CycleRunner cycles(options, ws);

  const std::uint64_t mainBytes = options.sizeMiB << 20;
  const std::uint64_t smallBytes = options.smallMiB << 20;
  const fs::path utf8Main = ws.File("utf8.txt"), ansiMain = ws.File("cp932.txt");
  const fs::path utf8Small = ws.File("utf8-small.txt"), ansiSmall = ws.File("cp932-small.txt");
  const fs::path empty = ws.File("empty.txt");
  WriteText(empty, "");

  std::printf("refkanji_bench: %s\n", options.refkanji.c_str());
  ReportLoad("at the start");
  std::printf("seed %llu, best of %d runs per figure, warm page cache\n",
              static_cast<unsigned long long>(options.seed), options.runs);
  const double genStart = MonotonicSeconds();
  const GeneratedFile utf8 = GenerateFile(utf8Main, FileEncoding::kUtf8, mainBytes, options.seed);
  const GeneratedFile ansi = GenerateFile(ansiMain, FileEncoding::kCp932, mainBytes, options.seed);
  const GeneratedFile utf8S = GenerateFile(utf8Small, FileEncoding::kUtf8, smallBytes, options.seed);
  const GeneratedFile ansiS = GenerateFile(ansiSmall, FileEncoding::kCp932, smallBytes, options.seed);
  std::printf("generated in %.1f s\n", MonotonicSeconds() - genStart);
  auto describe = [](const char* name, const GeneratedFile& g) {
    std::printf("  %-6s %s, %llu lines, %llu valid and %llu invalid references, "
                "%llu characters outside the repertoire\n",
                name, MiB(g.bytes).c_str(), static_cast<unsigned long long>(g.lines),
                static_cast<unsigned long long>(g.validReferences),
                static_cast<unsigned long long>(g.invalidReferences),
                static_cast<unsigned long long>(g.outsideCharacters));
  };
  describe("UTF-8", utf8);
  describe("CP932", ansi);
  std::fflush(stdout);

  ModeFigures modes[2];
  for (int m = 0; m < 2; ++m) {
    const bool isUtf8 = m == 0;
    ModeFigures& f = modes[m];
    f.sourceBytes = isUtf8 ? utf8.bytes : ansi.bytes;
    f.smallBytes = isUtf8 ? utf8S.bytes : ansiS.bytes;
    f.overhead = cycles.Best(empty, isUtf8, /*stamp=*/false, options.runs);
    f.smallWhole = cycles.Best(isUtf8 ? utf8Small : ansiSmall, isUtf8, false, 1);
    f.split = f.whole = CycleRunner::NoneYet();
  }
  fs::remove(utf8Small);
  fs::remove(ansiSmall);

  // uconv reads what nkf wrote, the second iconv what the first wrote.
  Tool nkfTool({"nkf", "--numchar-input", "-w"}, utf8Main, ws.File("nkf.out"));
  Tool uconvTool({"uconv", "-f", "utf-8", "-t", "cp932", "--callback", "escape-xml-hex"},
                 ws.File("nkf.out"), ws.File("uconv.out"));
  Tool toUtf8Tool({"iconv", "-f", "CP932", "-t", "UTF-8"}, ansiMain, ws.File("iconv.utf8"));
  Tool toCp932Tool({"iconv", "-f", "UTF-8", "-t", "CP932"}, ws.File("iconv.utf8"),
                   ws.File("iconv.cp932"), "-c");

  // Every round runs everything once, so that each figure's best comes
  // from the same stretch of whatever else the machine is doing.
  for (int round = 1; round <= options.runs; ++round) {
    std::printf("round %d of %d...\n", round, options.runs);
    std::fflush(stdout);
    for (int m = 0; m < 2; ++m) {
      const bool isUtf8 = m == 0;
      ModeFigures& f = modes[m];
      const fs::path& master = isUtf8 ? utf8Main : ansiMain;
      CycleRunner::Keep(f.split, cycles.Run(master, isUtf8, /*stamp=*/true));
      CycleRunner::Keep(f.whole, cycles.Run(master, isUtf8, /*stamp=*/false));
    }
    nkfTool.Run(ws);
    if (!nkfTool.Time().ran) CopyFile(utf8Main, nkfTool.Output());
    uconvTool.Run(ws);
    toUtf8Tool.Run(ws);
    toCp932Tool.Run(ws);
  }
  for (const Tool* t : {&nkfTool, &uconvTool, &toUtf8Tool, &toCp932Tool}) {
    std::error_code ec;
    fs::remove(t->Output(), ec);
  }
  const ToolTime& nkf = nkfTool.Time();
  const ToolTime& uconv = uconvTool.Time();
  const ToolTime& toUtf8 = toUtf8Tool.Time();
  const ToolTime& toCp932 = toCp932Tool.Time();

  ReportLoad("at the end");

  // ------------------------------------------------------------ the table
  const ModeFigures& u = modes[0];
  const ModeFigures& a = modes[1];
  std::printf("\n");
  Row("", "UTF-8 mode (-u)", "ANSI mode (CP932)");
  Row("source file", MiB(u.sourceBytes), MiB(a.sourceBytes));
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
  Row("  grows with file size?", Flat(u.smallWhole.peakRssKiB, u.whole.peakRssKiB) ? "no" : "YES",
      Flat(a.smallWhole.peakRssKiB, a.whole.peakRssKiB) ? "no" : "YES");

  std::printf("\n  tools on the same data (MiB/s of their input):\n");
  ToolRow("nkf --numchar-input -w          (UTF-8 file)", nkf, u.sourceBytes);
  ToolRow("uconv ... --callback escape-xml-hex (nkf out)", uconv,
          nkf.ran ? nkf.outBytes : u.sourceBytes);
  if (nkf.ran && uconv.ran)
    std::printf("  %-46s %8.3f s %14s cpu %6.3f s\n", "nkf then uconv, back to back",
                nkf.seconds + uconv.seconds, "", nkf.cpu + uconv.cpu);
  ToolRow("iconv -f CP932 -t UTF-8         (CP932 file)", toUtf8, a.sourceBytes);
  ToolRow("iconv -f UTF-8 -t CP932         (its output)", toCp932, toUtf8.outBytes);
  if (toUtf8.ran && toCp932.ran)
    std::printf("  %-46s %8.3f s %14s cpu %6.3f s\n", "iconv both ways",
                toUtf8.seconds + toCp932.seconds, "", toUtf8.cpu + toCp932.cpu);

  std::printf("\n  targets:\n");
  if (nkf.ran && uconv.ran) {
    const double speedup = (nkf.seconds + uconv.seconds) / u.whole.total;
    std::printf("  UTF-8 cycle vs nkf+uconv: %.2fx faster  (target >= 10x)  %s"
                "   [cpu time: %.2fx]\n",
                speedup, speedup >= 10 ? "met" : "MISSED", (nkf.cpu + uconv.cpu) / u.whole.cpu);
  }
  if (toUtf8.ran && toCp932.ran) {
    const double ratio = a.whole.total / (toUtf8.seconds + toCp932.seconds);
    std::printf("  ANSI cycle vs iconv both ways: %.2fx the time  (target <= 1.5x)  %s"
                "   [cpu time: %.2fx]\n",
                ratio, ratio <= 1.5 ? "met" : "MISSED", a.whole.cpu / (toUtf8.cpu + toCp932.cpu));
  }
  for (const ModeFigures* f : {&u, &a}) {
    if (f->whole.backBytes > 3 * f->sourceBytes) {
      std::printf("\n  note: the %s file came back %.1fx its size: nearly every character went\n"
                  "  back as a reference, so this build's repertoire looks empty.\n",
                  f == &u ? "UTF-8" : "ANSI",
                  static_cast<double>(f->whole.backBytes) / static_cast<double>(f->sourceBytes));
    }
  }
  std::printf("\n  steps are split by an editor that stamps the monotonic clock at its start and\n"
              "  end; each step includes its share of process start-up and exit, and step 3\n"
              "  includes the check pass over the work file, the fsync and replacing of the\n"
              "  source and removing the work file. Each figure is its own best round, so the\n"
              "  steps need not add up to the whole.\n");
  return 0;
}

}  // namespace
}  // namespace refkanji::bench

int main(int argc, char** argv) {
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  if (name == refkanji::bench::kEditorName) return refkanji::bench::RunAsStampEditor(argc, argv);
  try {
    return refkanji::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "refkanji_bench: %s\n", e.what());
    return 1;
  }
}
