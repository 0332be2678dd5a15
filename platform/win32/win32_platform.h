// The platform on Windows: the ANSI (A) calls for the settings and the
// editor, so that they stay bytes in the system code page; the wide (W)
// calls for the command line and the files, whose names may hold
// characters the code page lacks (carried as wide_path.h says), and for
// what the user reads.
#pragma once

#include <string>

#include "platform/platform.h"

namespace refkanji::win32 {

class Win32Platform : public Platform {
 public:
  // `title`: the application title, UTF-8; the caption of every box.
  explicit Win32Platform(std::string title);

  ProgramArguments Arguments() override;
  ByteString ReadProfileString(const ByteString& fileName, const ByteString& section,
                               const ByteString& key, const ByteString& fallback,
                               std::size_t maxBytes) override;
  EditorSources EditorCommandSources() override;
  EditorHabits Habits() override;
  ByteString TempDirectory() override;
  char PathSeparator() override { return '\\'; }
  LocalTime Now() override;

  std::unique_ptr<FileHandle> OpenRead(const ByteString& path) override;
  std::unique_ptr<FileHandle> OpenWorkFile(const ByteString& path) override;
  std::unique_ptr<FileHandle> CreateWorkFile(const ByteString& path) override;
  std::unique_ptr<WriteBackFile> OpenWriteBack(const ByteString& path) override;
  bool CreateExclusive(const ByteString& path) override;
  void CheckWritable(const ByteString& path) override;
  void Delete(const ByteString& path) override;
  FileIdentity Identify(const ByteString& path) override;

  bool AnsiToUtf16(std::string_view bytes, std::u16string& out) override;
  bool Utf16ToAnsi(std::u16string_view text, std::string& out) override;
  bool AnsiIsCodePage932() override { return codePage_ == 932; }

  // The command line is the editor command, a blank and the work file's
  // path in double quotes, at most 511 bytes (ERangeError otherwise).
  std::unique_ptr<ProcessHandle> StartProcess(const EditorCommand& command,
                                              std::string& whyNot) override;
  void DispatchMessages() override;
  // The calling thread alone: the 32-bit program's threads cannot be
  // tried here (a 32-bit Windows program runs only under qemu-user,
  // which crashes it as soon as its threads take turns), and a program
  // the user relies on every day gets no code path nobody has run.
  unsigned ConversionThreads() override { return 1; }

  void ShowErrorBox(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  Answer AskToContinue(const std::string& question) override;
  std::string DisplayPath(const ByteString& path) override;

 private:
  std::wstring title_;
  unsigned codePage_;       // the ANSI code page, fixed for the process
  unsigned maxCharBytes_;   // at most this many bytes for one UTF-16 unit
};

// The step of the command-line splitter: CharNextA over one character of
// the ANSI code page.
std::size_t NextAnsiCharacter(std::string_view line, std::size_t pos);

}  // namespace refkanji::win32
