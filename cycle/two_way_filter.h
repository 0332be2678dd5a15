// One edit cycle: the source file into the UTF-8 work file through
// Decode, the editor on the work file, the work file back over the source
// file through Encode.
#pragma once

#include <string>

#include "cycle/conversion_setup.h"
#include "cycle/editor_outcome.h"
#include "platform/platform.h"
#include "textio/line_block_converter.h"

namespace refkanji {

class TextWriter;

// What the work file is to the user, which decides what becomes of it
// when the cycle fails.
enum class WorkFileState {
  ProgramsOwn,  // as the program made it: nothing of the user's; removed
  UsersEdit,    // the editor has had it: it may hold the edit; kept, named
  NotOurs,      // no longer the program's file: left alone, not named
};

class TTwoWayFilter {
 public:
  TTwoWayFilter(Platform& platform, ByteString editor, ByteString sourceFile,
                ByteString workFile, bool ansi, const ConversionSetup& setup);
  virtual ~TTwoWayFilter() = default;

  // The whole cycle; any failure leaves as an exception.
  virtual void Execute();
  // The per-line transforms; abstract here (they raise EAbstractError).
  virtual std::u16string Encode(std::u16string line);
  virtual std::u16string Decode(std::u16string line);
  // True when Encode and Decode are the reference codec itself, so that
  // UTF-8 mode may take the byte path (utf8_kernels.h), and ANSI mode too
  // where the code page is 932 (cp932_kernels.h), which give the same
  // bytes.
  virtual bool HasUtf8BytePath() const { return false; }
  // Whether this cycle takes the UTF-8 byte path: UTF-8 mode, with a
  // codec that has one.
  bool UsesUtf8BytePath() const { return !FAnsi && HasUtf8BytePath(); }
  // Whether it takes the CP932 byte path: ANSI mode where the system's
  // code page is 932, with a codec that has one.
  bool UsesCp932BytePath() const { return ansiIs932_ && HasUtf8BytePath(); }

  // What the work file is now: the program's own until the editor has
  // it, then the user's edit unless the editor's end shows otherwise.
  WorkFileState WorkFile() const { return workFile_; }
  // The user chose the ANSI mode explicitly (-s): a source whose bytes
  // are UTF-8 is read in the code page all the same.
  void SetAnsiModeExplicit(bool given) { ansiModeExplicit_ = given; }
  // The editor is to get the edit kept in `keptWorkFile` (UTF-8, as a
  // work file holds it) in place of the decoded source. The source is
  // read all the same, so that it is checked as for any cycle and the
  // write-back sees whether it changed meanwhile.
  void StartFromKeptEdit(ByteString keptWorkFile) { keptEdit_ = std::move(keptWorkFile); }
  // After Execute: the work file went back over the source (false when
  // the user cancelled).
  bool WroteBack() const { return wroteBack_; }
  // The copy of the source's old content made to write it in place
  // (WriteBackFile::OriginalCopy); empty when none was made.
  const ByteString& OriginalCopy() const { return originalCopy_; }

 protected:
  Platform& platform_;
  const ConversionSetup setup_;
  const bool FAnsi;
  const ByteString FEditor;
  const ByteString FSourceFile;
  const ByteString FWorkFile;
  const bool ansiIs932_;  // ANSI mode, and the code page is 932

 private:
  void ToWorkFile();
  // Puts the kept edit in the work file's place of the decoded source.
  void CopyKeptEdit();
  // False when the cycle ends here without a failure (the user cancelled).
  bool RunEditor();
  void FromWorkFile();

  // Waits for the editor; how it ended. Throws EStopped when the program
  // is told to stop meanwhile.
  EditorEnd AwaitEditor(ProcessHandle& process);
  EditorEnd EndOf(const ProcessEnd& ended, EditorEndKind kind);
  // The outcome of the editor's end (asking the user when it needs to),
  // and what the work file is from then on.
  EditorOutcome Decide(const EditorEnd& end);
  std::string HandOffQuestion(unsigned long status);
  bool WorkFileChanged();
  // The platform's calls for the work file; one that finds it is no
  // longer ours marks it so.
  std::unique_ptr<FileHandle> CreateOwnWorkFile();
  std::unique_ptr<FileHandle> OpenOwnWorkFile();

  // The work file must read as UTF-8 from end to end before a source
  // file written in place is touched.
  void CheckWorkFile();
  [[noreturn]] void EditorNotStarted(const std::string& whyNot);
  [[noreturn]] void EditorFailed(const ProcessEnd& ended);
  // The failure the editor's end is, after the outcome said so.
  [[noreturn]] void ReportEditorFailure(const EditorEnd& end, const ProcessHandle* process,
                                        const std::string& whyNot);
  [[noreturn]] void BadText(const ByteString& path, std::size_t line,
                            const char* problem);
  void WriteAnsi(std::u16string_view line, TextWriter& out);

  WorkFileState workFile_ = WorkFileState::ProgramsOwn;
  bool ansiModeExplicit_ = false;
  ByteString keptEdit_;
  bool wroteBack_ = false;
  FileIdentity sourceIdentity_;
  FileIdentity workIdentity_;  // as ToWorkFile left it
  std::string ansiScratch_;
  LineBlockConverter lineBlocks_;  // the byte paths, both ways
  ByteString originalCopy_;
};

}  // namespace refkanji
