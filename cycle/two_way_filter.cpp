#include "cycle/two_way_filter.h"

#include <utility>

#include "cycle/utf8_source_guard.h"
#include "messages/errors.h"
#include "messages/file_subject.h"
#include "textio/line_block_converter.h"
#include "codec/reference_codec.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"
#include "messages/texts.h"
#include "bytepath/cp932_kernels.h"
#include "codec/utf8_form.h"

namespace refkanji {

namespace {

constexpr unsigned kWaitMilliseconds = 100;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Holds signals back while the source file is being written.
class WriteBackScope {
 public:
  explicit WriteBackScope(Platform& platform) : platform_(platform) {
    platform_.WriteBackStarts();
  }
  ~WriteBackScope() { platform_.WriteBackEnded(); }
  WriteBackScope(const WriteBackScope&) = delete;
  WriteBackScope& operator=(const WriteBackScope&) = delete;

 private:
  Platform& platform_;
};

// "1", or an exit code that is an NTSTATUS value in hex, as Windows
// users meet them ("0xC0000005").
std::string ExitCodeText(unsigned long code) {
  if (code <= 0xFFFF) return std::to_string(code);
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += digits[(code >> shift) & 0xF];
  return text;
}

// Where the decoded source goes when only its check is wanted.
class DiscardedText : public FileHandle {
 public:
  std::size_t Read(char*, std::size_t) override { return 0; }
  void Write(const char*, std::size_t) override {}
  void Close() override {}
};

void RemoveLeadingByteOrderMark(std::u16string& line) {
  if (!line.empty() && line.front() == u'\uFEFF') line.erase(0, 1);
}

// The byte path's two steps. A block of lines is checked as UTF-8 in one
// pass where that is fast, rather than line by line.
LineConversion DecodeStep(const ConversionSetup& s) {
  const Utf8Kernels& k = s.utf8Kernels;
  return {k.decode, k.knownPlainUtf8, k.decodeChecked, s.safeChars};
}
LineConversion EncodeStep(const ConversionSetup& s) {
  const Utf8Kernels& k = s.utf8Kernels;
  return {k.encode, k.knownPlainUtf8, k.encodeChecked, s.safeChars};
}

// The CP932 byte path's, of the tier the program chose.
const Cp932Kernels& Cp932KernelsOf(const ConversionSetup& s) {
  return *BuiltCp932Kernels(s.utf8Kernels.tier);
}
LineConversion DecodeCp932Step(const ConversionSetup& s) {
  return {Cp932KernelsOf(s).decode, s.safeChars};
}
LineConversion EncodeCp932Step(const ConversionSetup& s) {
  const Cp932Kernels& k = Cp932KernelsOf(s);
  return {k.encode, k.knownUtf8, k.encodeChecked, s.safeChars};
}

}  // namespace

TTwoWayFilter::TTwoWayFilter(Platform& platform, ByteString editor,
                             ByteString sourceFile, ByteString workFile, bool ansi,
                             const ConversionSetup& setup)
    : platform_(platform),
      setup_(setup),
      FAnsi(ansi),
      FEditor(std::move(editor)),
      FSourceFile(std::move(sourceFile)),
      FWorkFile(std::move(workFile)),
      ansiIs932_(ansi && platform.AnsiIsCodePage932()),
      lineBlocks_(LineBlockOptions{.workers = platform.ConversionThreads(),
                                   .prefault = platform.BlockMemoryPrefault()}) {}

std::u16string TTwoWayFilter::Encode(std::u16string) { throw EAbstractError(); }
std::u16string TTwoWayFilter::Decode(std::u16string) { throw EAbstractError(); }

void TTwoWayFilter::Execute() {
  ToWorkFile();
  if (!RunEditor()) return;
  WriteBackScope writeBack(platform_);
  FromWorkFile();
  wroteBack_ = true;
}

void TTwoWayFilter::BadText(const ByteString& path, std::size_t line,
                            const char* problem) {
  throw EBadTextError(FileSubject(platform_, path, texts::kStandardInput) + texts::kLineOf +
                      std::to_string(line) + problem);
}

void TTwoWayFilter::ToWorkFile() {
  TextReader source(platform_, FSourceFile, /*utf8=*/!FAnsi, setup_.utf8Kernels.findLineBreak);
  if (!FSourceFile.empty()) sourceIdentity_ = platform_.Identify(FSourceFile);
  // Taking back a kept edit, the source is read and checked all the same,
  // but the kept edit becomes the work file: the work file is made once.
  TextWriter work(platform_, FWorkFile, [&]() -> std::unique_ptr<FileHandle> {
    if (!keptEdit_.empty()) return std::make_unique<DiscardedText>();
    return CreateOwnWorkFile();
  });
  if (platform_.Habits().workFileByteOrderMark) work.Write(kByteOrderMark);
  if (UsesUtf8BytePath()) {
    if (const std::size_t refused = lineBlocks_.Run(source, work, DecodeStep(setup_), 1))
      BadText(FSourceFile, refused, texts::kBadUtf8Suffix);
  } else if (UsesCp932BytePath()) {
    source.CutBetweenCp932Characters();
    // A line is a run of whole lines to the guard as well.
    Utf8SourceGuard utf8(platform_, FSourceFile, FAnsi, !ansiModeExplicit_,
                         setup_.utf8Kernels.checkUtf8);
    if (const std::size_t refused =
            lineBlocks_.Run(source, work, DecodeCp932Step(setup_), kMaxDecodedBytesPerCp932Byte,
                            [&](std::string_view block) { utf8.Line(block); })) {
      utf8.BadAnsiBlock(source);
      BadText(FSourceFile, refused, texts::kBadAnsiSuffix);
    }
    utf8.End();
  } else {
    Utf8SourceGuard utf8(platform_, FSourceFile, FAnsi, !ansiModeExplicit_,
                         setup_.utf8Kernels.checkUtf8);
    std::string_view bytes;
    std::u16string line;
    while (source.ReadLine(bytes)) {
      utf8.Line(bytes);
      const bool ok = FAnsi ? platform_.AnsiToUtf16(bytes, line) : DecodeUtf8(bytes, line);
      if (!ok) {
        const std::size_t lineNumber = source.LineNumber();
        utf8.BadAnsiLine(source);
        BadText(FSourceFile, lineNumber, FAnsi ? texts::kBadAnsiSuffix : texts::kBadUtf8Suffix);
      }
      RemoveLeadingByteOrderMark(line);
      line = Decode(std::move(line));
      work.Commit(WriteUtf8(line, work.Reserve(kMaxUtf8BytesPerUnit * line.size())));
      work.EndLine();
    }
    utf8.End();
  }
  source.Close();
  work.Close();
  if (!keptEdit_.empty()) CopyKeptEdit();
  workIdentity_ = platform_.Identify(FWorkFile);
}

void TTwoWayFilter::CopyKeptEdit() {
  // Read only while it is still the user's own file, as any work file.
  std::unique_ptr<FileHandle> kept =
      NamingFile(platform_, keptEdit_, "", [&] { return platform_.OpenWorkFile(keptEdit_); });
  std::unique_ptr<FileHandle> work =
      NamingFile(platform_, FWorkFile, "", [&] { return CreateOwnWorkFile(); });
  std::string buffer(std::size_t{1} << 16, '\0');
  for (;;) {
    const std::size_t got = NamingFile(platform_, keptEdit_, "",
                                       [&] { return kept->Read(buffer.data(), buffer.size()); });
    if (got == 0) break;
    NamingFile(platform_, FWorkFile, "", [&] { work->Write(buffer.data(), got); });
  }
  NamingFile(platform_, keptEdit_, "", [&] { kept->Close(); });
  NamingFile(platform_, FWorkFile, "", [&] { work->Close(); });
}

void TTwoWayFilter::EditorNotStarted(const std::string& whyNot) {
  const std::string message = texts::kCannotRunPrefix + whyNot + ")";
  const std::string editor = platform_.DisplayPath(FEditor);
  platform_.ShowMessageAbout(editor, message);
  EEditorNotStarted failure(message);
  failure.SetSubject(editor);
  throw failure;
}

void TTwoWayFilter::EditorFailed(const ProcessEnd& ended) {
  std::string message = texts::kEditorPrefix + platform_.DisplayPath(FEditor);
  if (ended.bySignal) {
    message += texts::kEndedWithSignal + std::to_string(ended.code);
    if (!ended.signalName.empty()) message += " (" + ended.signalName + ")";
  } else {
    message += texts::kEndedWithCode + ExitCodeText(ended.code);
  }
  throw Exception(message + texts::kEndedSuffix);
}

bool TTwoWayFilter::WorkFileChanged() {
  return platform_.Identify(FWorkFile) != workIdentity_;
}

std::unique_ptr<FileHandle> TTwoWayFilter::CreateOwnWorkFile() {
  try {
    return platform_.CreateWorkFile(FWorkFile);
  } catch (const EForeignWorkFile&) {
    workFile_ = WorkFileState::NotOurs;  // not ours to delete either
    throw;
  }
}

std::unique_ptr<FileHandle> TTwoWayFilter::OpenOwnWorkFile() {
  try {
    return platform_.OpenWorkFile(FWorkFile);
  } catch (const EForeignWorkFile&) {
    workFile_ = WorkFileState::NotOurs;
    throw;
  }
}

std::string TTwoWayFilter::HandOffQuestion(unsigned long status) {
  std::string question = texts::kEditorPrefix + platform_.DisplayPath(FEditor);
  if (status == 0) return question + texts::kHandOffSuffix;
  return question + texts::kHandOffWithCode + ExitCodeText(status) + texts::kHandOffAfterCode;
}

EditorOutcome TTwoWayFilter::Decide(const EditorEnd& end) {
  const EditorOutcome outcome = DecideEditorOutcome(
      end, platform_.Habits(), [&] { return platform_.AskToContinue(HandOffQuestion(end.status)); });
  // From here on a failure keeps the work file only if it may hold the
  // user's edit.
  workFile_ = outcome == EditorOutcome::WriteBack || outcome == EditorOutcome::FailedKeepEdit
                  ? WorkFileState::UsersEdit
                  : WorkFileState::ProgramsOwn;
  return outcome;
}

EditorEnd TTwoWayFilter::EndOf(const ProcessEnd& ended, EditorEndKind kind) {
  EditorEnd end;
  end.kind = ended.bySignal ? EditorEndKind::Killed : kind;
  end.status = ended.code;
  end.quick = ended.runMilliseconds < kQuickEndMilliseconds;
  end.workFileChanged = WorkFileChanged();
  return end;
}

EditorEnd TTwoWayFilter::AwaitEditor(ProcessHandle& process) {
  platform_.DispatchMessages();
  for (;;) {
    switch (process.Wait(kWaitMilliseconds)) {
      case WaitResult::Ended:
        return EndOf(process.End(), EditorEndKind::Exited);
      case WaitResult::ProgramNotFound:
        return EndOf(process.End(), EditorEndKind::ProgramNotFound);
      case WaitResult::Failed:
        return EditorEnd{.kind = EditorEndKind::WaitFailed};
      case WaitResult::TimedOut:
        platform_.DispatchMessages();
        break;
    }
  }
}

bool TTwoWayFilter::RunEditor() {
  // Refused now rather than after the user's effort; the write-back
  // checks again.
  if (!FSourceFile.empty())
    NamingFile(platform_, FSourceFile, texts::kStandardOutput,
               [&] { platform_.CheckWritable(FSourceFile); });
  std::string whyNot;
  const auto process = platform_.StartProcess(
      EditorCommand{FEditor, FWorkFile, /*streamsCarryText=*/FSourceFile.empty()}, whyNot);
  EditorEnd end{.kind = EditorEndKind::NotStarted};
  if (process) workFile_ = WorkFileState::UsersEdit;  // the editor has it now
  EditorOutcome outcome;
  try {
    if (process) end = AwaitEditor(*process);
    outcome = Decide(end);
  } catch (const EStopped&) {
    // Told to stop while the editor ran or while the user was asked.
    Decide(EditorEnd{.kind = EditorEndKind::Stopped, .workFileChanged = WorkFileChanged()});
    throw;
  }
  switch (outcome) {
    case EditorOutcome::WriteBack:
      return true;
    case EditorOutcome::Cancelled:
      return false;
    case EditorOutcome::FailedKeepEdit:
    case EditorOutcome::FailedDropEdit:
      break;
  }
  ReportEditorFailure(end, process.get(), whyNot);
}

void TTwoWayFilter::ReportEditorFailure(const EditorEnd& end, const ProcessHandle* process,
                                        const std::string& whyNot) {
  switch (end.kind) {
    case EditorEndKind::NotStarted:
      EditorNotStarted(whyNot);
    case EditorEndKind::ProgramNotFound:
      // Unless an editor did run, saved, and happened to end with the
      // shell's status for a missing program.
      if (!end.workFileChanged) EditorNotStarted(process->End().notFoundReason);
      break;
    case EditorEndKind::WaitFailed:
      throw ERangeError();
    case EditorEndKind::Exited:
    case EditorEndKind::Killed:
    case EditorEndKind::Stopped:
      break;
  }
  EditorFailed(process->End());
}

void TTwoWayFilter::CheckWorkFile() {
  TextReader work(platform_, FWorkFile, /*utf8=*/true, setup_.utf8Kernels.findLineBreak,
                  [&] { return OpenOwnWorkFile(); });
  std::string_view bytes;
  bool lowSurrogate;
  while (work.ReadLine(bytes))
    if (!setup_.utf8Kernels.checkUtf8(bytes, lowSurrogate))
      BadText(FWorkFile, work.LineNumber(), texts::kBadUtf8Suffix);
  work.Close();
}

void TTwoWayFilter::WriteAnsi(std::u16string_view line, TextWriter& out) {
  if (platform_.Utf16ToAnsi(line, ansiScratch_)) {
    out.Write(ansiScratch_);
    return;
  }
  // Something has no exact counterpart: write it as a reference rather
  // than let a look-alike take its place, and convert the runs between
  // in one call each.
  for (;;) {
    const std::size_t carried = platform_.Utf16ToAnsiPrefix(line, ansiScratch_);
    out.Write(ansiScratch_);
    if (carried >= line.size()) break;
    ansiScratch_.clear();
    AppendReference(line[carried], ansiScratch_);
    out.Write(ansiScratch_);
    line.remove_prefix(carried + 1);
  }
}

void TTwoWayFilter::FromWorkFile() {
  TextReader work(platform_, FWorkFile, /*utf8=*/true, setup_.utf8Kernels.findLineBreak,
                  [&] { return OpenOwnWorkFile(); });
  if (!FSourceFile.empty() && platform_.Identify(FSourceFile) != sourceIdentity_) {
    Exception changed(texts::kSourceChanged);
    changed.SetSubject(FileSubject(platform_, FSourceFile, texts::kStandardInput));
    throw changed;
  }
  WriteBackFile* writeBack = nullptr;
  TextWriter source(platform_, FSourceFile, [&] {
    auto opened = platform_.OpenWriteBack(FSourceFile);
    writeBack = opened.get();
    return opened;
  });
  // A new file that replaces the source only at the end needs no check
  // pass of its own: a bad line met while converting just drops it.
  // Written in place (or to a stream), every line lands as it comes, so
  // the whole work file is checked first, before the old content is cut
  // (and its copy, unneeded then, goes).
  if (writeBack->Choice().way != WriteBackWay::Replace) CheckWorkFile();
  originalCopy_ = writeBack->OriginalCopy();
  if (UsesUtf8BytePath()) {
    if (const std::size_t refused =
            lineBlocks_.Run(work, source, EncodeStep(setup_), kMaxEncodedBytesPerByte))
      BadText(FWorkFile, refused, texts::kBadUtf8Suffix);
  } else if (UsesCp932BytePath()) {
    if (const std::size_t refused =
            lineBlocks_.Run(work, source, EncodeCp932Step(setup_), kMaxCp932EncodedBytesPerByte))
      BadText(FWorkFile, refused, texts::kBadUtf8Suffix);
  } else {
    std::string_view bytes;
    std::u16string line;
    while (work.ReadLine(bytes)) {
      if (!DecodeUtf8(bytes, line))
        BadText(FWorkFile, work.LineNumber(), texts::kBadUtf8Suffix);
      RemoveLeadingByteOrderMark(line);
      line = Encode(std::move(line));
      if (FAnsi)
        WriteAnsi(line, source);
      else
        source.Commit(WriteUtf8(line, source.Reserve(kMaxUtf8BytesPerUnit * line.size())));
      source.EndLine();
    }
  }
  work.Close();
  source.Close();
  // Written, but without something the file had: said, and not a failure.
  if (const std::vector<std::string> lost = writeBack->NotKept(); !lost.empty()) {
    std::string names;
    for (const std::string& name : lost) names += (names.empty() ? "" : ", ") + name;
    platform_.ShowMessageAbout(FileSubject(platform_, FSourceFile, texts::kStandardOutput),
                               texts::kNotKeptPrefix + names);
  }
}

}  // namespace refkanji
