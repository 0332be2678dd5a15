// The platform on Linux and other POSIX systems.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/iconv_code_page.h"
#include "platform/posix/source_place.h"

namespace refkanji::posix {

class PosixPlatform : public Platform {
 public:
  // The arguments after the program's name, as the command line handed
  // them on (command_options), and whether it asked to take back the edit
  // kept for the file (--recover).
  explicit PosixPlatform(std::vector<ByteString> arguments, bool recoverKeptEdit = false);
  ~PosixPlatform() override;

  ProgramArguments Arguments() override;
  ByteString ReadProfileString(const ByteString& fileName, const ByteString& section,
                               const ByteString& key, const ByteString& fallback,
                               std::size_t maxBytes) override;
  EditorSources EditorCommandSources() override;
  EditorHabits Habits() override;
  ByteString TempDirectory() override;
  char PathSeparator() override { return '/'; }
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
  std::size_t Utf16ToAnsiPrefix(std::u16string_view text, std::string& out) override;
  bool AnsiIsCodePage932() override { return codePage_.IsCodePage932(); }

  std::unique_ptr<ProcessHandle> StartProcess(const EditorCommand& command,
                                              std::string& whyNot) override;
  void DispatchMessages() override {}
  MemoryPrefault BlockMemoryPrefault() override;
  void WriteBackStarts() override;
  void WriteBackEnded() override;

  void RememberKeptEdit(const ByteString& source, const ByteString& workFile) override;
  std::optional<KeptEdit> FindKeptEdit(const ByteString& source) override;
  void ForgetKeptEdit(const ByteString& source) override;
  bool RecoverKeptEdit() override { return recoverKeptEdit_; }

  void ShowErrorBox(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  Answer AskToContinue(const std::string& question) override;
  std::string DisplayPath(const ByteString& path) override;
  void ShowErrorBoxAbout(const std::string& subject, const std::string& text) override;
  void ShowMessageAbout(const std::string& subject, const std::string& text) override;

 private:
  // The source file's place, held from its read on, and its path: every
  // later step on that path goes through it.
  const SourcePlace* HeldPlace(const ByteString& path) const;

  std::vector<ByteString> arguments_;
  bool recoverKeptEdit_;
  IconvCodePage codePage_;
  // The files CreateExclusive made, each still open from its creation
  // until CreateWorkFile takes it: their content goes into the file made
  // then, never into one another user put under the name meanwhile.
  std::map<ByteString, int> created_;
  ByteString sourcePath_;
  std::optional<SourcePlace> sourcePlace_;
};

}  // namespace refkanji::posix
