// The one door from the portable program to the operating system.
// The portable folders call nothing else; each folder beside this header
// (posix/, win32/) implements it for one system, and tests put doubles
// behind it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace refkanji {

// Paths, the editor command and arguments: bytes in the system ANSI code
// page, exactly as the system's file and process calls take them. A
// system whose names may hold characters the code page lacks writes those
// in ASCII escapes of its own, which its file calls read back (Windows:
// platform/win32/wide_path.h); blanks, quotes and option texts stay
// themselves, so the portable code need not know.
using ByteString = std::string;

// Makes the pages of a run of fresh memory present in one call; what
// the run holds stays.
using MemoryPrefault = void (*)(char* at, std::size_t size);

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// An open file or standard stream. Every failure throws EInOutError.
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  // Returns the number of bytes read; 0 only at the end of the file.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  virtual void Write(const char* data, std::size_t size) = 0;
  virtual void Close() = 0;
  // True when the written text replaces the old file only at a successful
  // Close (so a failure before then leaves the old file as it was); false
  // when the writes land in place.
  virtual bool ReplacesWhole() const { return false; }
  // While the writes land in place over a file that had content: the
  // complete copy of that content, in the temp folder, kept until Close
  // succeeds (and for good after a failure); empty otherwise.
  virtual ByteString OriginalCopy() const { return {}; }
};

enum class WaitResult {
  Ended,            // the process has ended, however it ended
  TimedOut,         // still running
  Failed,           // the wait itself failed
  ProgramNotFound,  // a shell ran the command and found no such program
};

// How an ended process ended.
struct ProcessEnd {
  bool bySignal = false;       // killed by the signal `code` (POSIX)
  unsigned long code = 0;      // its exit status or code, or the signal
  std::string signalName;      // "SIGSEGV"; empty unless bySignal
  unsigned long long runMilliseconds = 0;  // from its start to its end
};

class ProcessHandle {
 public:
  virtual ~ProcessHandle() = default;
  // A system that can be told to stop while it waits (POSIX: SIGHUP,
  // SIGTERM) throws EStopped; the process is then left running.
  virtual WaitResult Wait(unsigned milliseconds) = 0;
  // How it ended, once Wait has returned Ended or ProgramNotFound.
  virtual ProcessEnd End() const = 0;
};

// The user's answer to a question that lets the cycle go on or not.
enum class Answer {
  Continue,
  Cancel,
  Unasked,  // there is no one to ask (no terminal, no display)
};

// A command line still to be split (Windows gives one string) ...
struct CommandLineText {
  ByteString text;
  // Offset of the character after the one at `pos`, so that a multi-byte
  // character counts as one; null steps one byte.
  std::size_t (*step)(std::string_view line, std::size_t pos) = nullptr;
};
// ... or arguments that the system already split, without the program's
// own name (POSIX gives argv).
struct ArgumentList {
  std::vector<ByteString> arguments;
};
using ProgramArguments = std::variant<CommandLineText, ArgumentList>;

// What a file looked like at one moment, to notice a change by another
// program. Equal identities mean "no change seen".
struct FileIdentity {
  bool exists = false;
  unsigned long long size = 0;
  long long modified = 0;  // in the system's finest unit
  long long changed = 0;   // status-change time, same unit; 0 where unknown
  unsigned long long id = 0;  // inode or file index; 0 where unknown
  bool operator==(const FileIdentity&) const = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- start-up inputs ---
  virtual ProgramArguments Arguments() = 0;
  // The value of `key` in `section` of the settings file `fileName`, at
  // most maxBytes - 1 bytes; `fallback` when the file, section or key is
  // missing.
  virtual ByteString ReadProfileString(const ByteString& fileName,
                                       const ByteString& section,
                                       const ByteString& key,
                                       const ByteString& fallback,
                                       std::size_t maxBytes) = 0;
  // The editor to use when the settings name none.
  virtual ByteString DefaultEditor() = 0;
  // The directory for the work file, unchanged (may be empty).
  virtual ByteString TempDirectory() = 0;
  virtual char PathSeparator() = 0;
  virtual LocalTime Now() = 0;

  // --- files; an empty path is the standard input or output ---
  // The standard input is opened only while the standard output is there
  // too, as filtering writes there: a process without either fails here,
  // before the editor starts.
  virtual std::unique_ptr<FileHandle> OpenRead(const ByteString& path) = 0;
  // Opens the work file to read it back, only if it is still the
  // program's own: reached without a link, a regular file of the user's
  // with no other name. Anything else throws EForeignWorkFile, and the
  // file is neither read nor touched.
  virtual std::unique_ptr<FileHandle> OpenWorkFile(const ByteString& path) = 0;
  // Creates a file to write, in one of two ways:
  // - `privateFile` (the work file): the program's own file, created or
  //   cut to zero length in place, readable by the user alone, never
  //   reached through a link;
  // - otherwise (the user's file): the new content replaces the old one
  //   as a whole when Close succeeds; until then, and for good if writing
  //   or closing fails, the file keeps its old content. Failing to create
  //   reports what creating the file in place would (a read-only file:
  //   access denied). Where the new file could not keep what the old one
  //   had (its other names, owner, group, permissions), the text is written
  //   in place instead, after a complete copy of the old content has been
  //   made (FileHandle::OriginalCopy). Devices and FIFOs are written in
  //   place.
  virtual std::unique_ptr<FileHandle> Create(const ByteString& path,
                                             bool privateFile) = 0;
  // Creates an empty file only the user may read, never through a link.
  // Returns false when the name is taken; throws on any other failure.
  virtual bool CreateExclusive(const ByteString& path) = 0;
  // Throws what writing `path` back would (access denied) when it surely
  // cannot be written back, so that the user is told before editing.
  virtual void CheckWritable(const ByteString& path) = 0;
  // Removes the file; a failure is not reported.
  virtual void Delete(const ByteString& path) = 0;
  virtual FileIdentity Identify(const ByteString& path) = 0;

  // --- the system ANSI code page ---
  // False when the bytes hold a sequence the code page does not define.
  virtual bool AnsiToUtf16(std::string_view bytes, std::u16string& out) = 0;
  // False when a code unit has no exact counterpart in the code page
  // (a best-fit or default character would have been used).
  virtual bool Utf16ToAnsi(std::u16string_view text, std::string& out) = 0;
  // Converts the longest start of `text` that the code page carries
  // exactly (as Utf16ToAnsi decides) into `out`; returns how many code
  // units that is (text.size() for all). A system whose converter cannot
  // tell where it stopped may keep this unit-by-unit search.
  virtual std::size_t Utf16ToAnsiPrefix(std::u16string_view text, std::string& out) {
    out.clear();
    std::string one;
    std::size_t carried = 0;
    while (carried < text.size() && Utf16ToAnsi(text.substr(carried, 1), one)) {
      out += one;
      ++carried;
    }
    return carried;
  }

  // True when the ANSI code page is Windows' code page 932, whose table
  // the program has (codec/cp932_table.h): the cycle may then convert
  // without the calls above. False for any other code page.
  virtual bool AnsiIsCodePage932() { return false; }

  // --- the editor process ---
  // Starts the editor. `commandLine` is the full line ("editor "path"");
  // a system may instead use `editor` and `workFile` apart, so that the
  // path never reaches a shell as code. `streamsCarryText`: the program's
  // standard input and output are the text (no file argument), so the
  // editor must not have them. On failure returns null and sets `error`
  // to the system's error number (2 for a missing program).
  virtual std::unique_ptr<ProcessHandle> StartProcess(
      const ByteString& commandLine, const ByteString& editor,
      const ByteString& workFile, bool streamsCarryText, unsigned long& error) = 0;
  // Handles the window messages waiting for this thread, if any.
  virtual void DispatchMessages() = 0;

  // How many threads may convert a file's lines side by side: 0 for one
  // per processor, 1 for the calling thread alone.
  virtual unsigned ConversionThreads() { return 0; }
  // A function that makes the pages of a block buffer present in one
  // call rather than by a page fault each, which a virtual machine may
  // take slowly (about 10 us a page here, some 800 pages a 64 MiB
  // cycle); null where nothing can be done.
  virtual MemoryPrefault BlockMemoryPrefault() { return nullptr; }

  // Around the write-back of the source file, from its creation until its
  // Close returned or failed: a system that can be told to stop holds
  // that back until the file is in place or abandoned.
  virtual void WriteBackStarts() {}
  virtual void WriteBackEnded() {}

  // --- the user ---
  // Both take UTF-8 text; the system shows it captioned with the title.
  virtual void ShowErrorBox(const std::string& text) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // Asks, in UTF-8, whether to go on (a box with OK and Cancel, or the
  // terminal); throws EStopped where the program is told to stop meanwhile.
  virtual Answer AskToContinue(const std::string& question) = 0;
  // A path as UTF-8, for a message.
  virtual std::string DisplayPath(const ByteString& path) = 0;
  // The same two for a failure about one thing (a file, the editor
  // command), `subject` as DisplayPath gives it. A system whose texts are
  // fixed shows the text alone.
  virtual void ShowErrorBoxAbout(const std::string& /*subject*/, const std::string& text) {
    ShowErrorBox(text);
  }
  virtual void ShowMessageAbout(const std::string& /*subject*/, const std::string& text) {
    ShowMessage(text);
  }
};

}  // namespace refkanji
