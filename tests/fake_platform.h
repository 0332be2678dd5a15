// An in-memory platform for tests: files in a map (the user's file
// replaced only when its writer closes), a scripted editor, a Latin-1
// "code page", and counters that make the Nth operation of a kind fail,
// for fault injection.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace refkanji::testing {

enum class Operation { Open, Create, Read, Write, Close, Delete, Start, Wait };

class FakePlatform : public Platform {
 public:
  // --- what the test sets up ---
  std::vector<ByteString> arguments;
  std::map<ByteString, std::string> profile;  // "Section/key" (lower case) -> value
  ByteString defaultEditor = "editor";
  // The editor named for this run (REFKANJI_EDITOR on Linux).
  ByteString editorForThisRun;
  bool emptySettingNamesNone = false;
  // Windows' habits unless a test says otherwise.
  EditorHabits habits;
  ByteString tempDirectory = "/tmp";
  LocalTime now{2008, 3, 2, 9, 5, 3, 7};
  std::map<ByteString, std::string> files;
  std::set<ByteString> readOnly;  // creating these is refused
  // Files that are no longer the program's own (OpenWorkFile refuses them).
  std::set<ByteString> foreign;
  // The user's files written in place (their other names must stay), with
  // a copy of the old content kept at "<temp>/original-of-<name>".
  std::set<ByteString> inPlace;
  // What writing a file in place could not keep of it ("setgid").
  std::map<ByteString, std::vector<std::string>> notKept;
  // One wait result after another; the last one stays (overrides
  // waitResult when not empty).
  std::vector<WaitResult> waitResults;
  // Runs in place of the editor, with the work file's path.
  std::function<void(const ByteString&)> editor = [](const ByteString&) {};
  unsigned long startError = 0;  // nonzero: the start fails so
  WaitResult waitResult = WaitResult::Ended;
  ProcessEnd editorEnd;  // how the editor ends: at once, with status 0
  // Set: the editor runs this long on the fake clock, which each wait
  // that times out moves on by its time-out (never a real wait).
  std::optional<unsigned long long> editorRunsFor;
  std::string stopSignal;  // nonempty: the wait is stopped by this signal
  Answer answer = Answer::Unasked;  // to AskToContinue
  std::set<ByteString> notWritable;  // CheckWritable refuses these
  // Operation -> the 1-based count at which it fails, with this error.
  std::map<Operation, int> failAt;
  unsigned long failError = 5;
  std::size_t readChunk = 7;  // small reads exercise the line buffer
  // Bytes from 80 up that the fake code page defines after all, and the
  // code units they stand for.
  std::map<unsigned char, char16_t> codePageExtras;

  // --- what the test reads back ---
  std::vector<std::string> errorBoxes;
  std::vector<std::string> messages;
  std::vector<ByteString> commandLines;
  int dispatches = 0;  // DispatchMessages calls
  unsigned long long clock = 0;  // milliseconds, moved on by the waits
  std::vector<unsigned long long> dispatchTimes;  // the clock at each dispatch
  // The start-up inputs as they are taken: "arguments", "settings",
  // "temp", "clock", "reserve" (the work file's name claimed).
  std::vector<std::string> startUp;
  std::vector<ByteString> closed;  // the files closed, in their order
  std::vector<bool> streamsCarriedText;  // StartProcess's flag, per start
  std::vector<std::string> questions;
  // "starts", "ended" of the write-back, and the user's file's "create"
  // and "close", in their order.
  std::vector<std::string> writeBackEvents;
  std::map<Operation, int> counts;

  // Throws EInOutError when this is the failing call of its kind.
  void Count(Operation operation);

  ProgramArguments Arguments() override {
    startUp.push_back("arguments");
    return ArgumentList{arguments};
  }
  ByteString ReadProfileString(const ByteString& fileName, const ByteString& section,
                               const ByteString& key, const ByteString& fallback,
                               std::size_t maxBytes) override;
  EditorSources EditorCommandSources() override {
    return {editorForThisRun, {defaultEditor}, emptySettingNamesNone};
  }
  EditorHabits Habits() override { return habits; }
  ByteString TempDirectory() override {
    startUp.push_back("temp");
    return tempDirectory;
  }
  char PathSeparator() override { return '/'; }
  LocalTime Now() override {
    startUp.push_back("clock");
    return now;
  }

  std::unique_ptr<FileHandle> OpenRead(const ByteString& path) override;
  std::unique_ptr<FileHandle> OpenWorkFile(const ByteString& path) override;
  std::unique_ptr<FileHandle> CreateWorkFile(const ByteString& path) override;
  // As the systems' openers do, through platform/write_back.h's choice and
  // the shared writers.
  std::unique_ptr<WriteBackFile> OpenWriteBack(const ByteString& path) override;
  bool CreateExclusive(const ByteString& path) override;
  void CheckWritable(const ByteString& path) override;
  void Delete(const ByteString& path) override;
  FileIdentity Identify(const ByteString& path) override;

  // The "ANSI code page" here is Latin-1: bytes 80..FF undefined (so a
  // test can see them refused), code units above FF not carried.
  bool AnsiToUtf16(std::string_view bytes, std::u16string& out) override;
  bool Utf16ToAnsi(std::u16string_view text, std::string& out) override;
  // True: the ANSI code page is code page 932 instead, which the cycle
  // converts with its own table, never calling the two above.
  bool codePage932 = false;
  bool AnsiIsCodePage932() override { return codePage932; }

  // Builds and records the command line as Windows does, and refuses
  // one of 512 bytes or more as it does.
  std::unique_ptr<ProcessHandle> StartProcess(const EditorCommand& command,
                                              std::string& whyNot) override;
  void DispatchMessages() override {
    ++dispatches;
    dispatchTimes.push_back(clock);
  }
  void WriteBackStarts() override { writeBackEvents.push_back("starts"); }
  void WriteBackEnded() override { writeBackEvents.push_back("ended"); }
  Answer AskToContinue(const std::string& question) override {
    questions.push_back(question);
    return answer;
  }
  void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::string DisplayPath(const ByteString& path) override { return path; }

 // Bumps the file's version, which Identify gives as its time.
  void Touch(const ByteString& path) { ++versions_[path]; }

 private:
  std::map<ByteString, int> versions_;  // bumped on every change, for Identify
};

}  // namespace refkanji::testing
