#include "conv/two_way_filter.h"

#include <utility>

#include "conv/errors.h"
#include "conv/reference_codec.h"
#include "conv/text_reader.h"
#include "conv/text_writer.h"
#include "conv/texts.h"
#include "conv/utf8_check.h"
#include "conv/utf8_form.h"
#include "conv/utf8_reference_codec.h"

namespace refkanji {

namespace {

// The editor's command line must stay below this many bytes.
constexpr std::size_t kCommandLineLimit = 512;
constexpr unsigned kWaitMilliseconds = 100;
constexpr unsigned long kErrorFileNotFound = 2;

void RemoveLeadingByteOrderMark(std::u16string& line) {
  if (!line.empty() && line.front() == u'\uFEFF') line.erase(0, 1);
}

}  // namespace

TTwoWayFilter::TTwoWayFilter(Platform& platform, ByteString editor,
                             ByteString sourceFile, ByteString workFile, bool ansi)
    : platform_(platform),
      FAnsi(ansi),
      FEditor(std::move(editor)),
      FSourceFile(std::move(sourceFile)),
      FWorkFile(std::move(workFile)) {}

std::u16string TTwoWayFilter::Encode(std::u16string) { throw EAbstractError(); }
std::u16string TTwoWayFilter::Decode(std::u16string) { throw EAbstractError(); }

void TTwoWayFilter::Execute() {
  ToWorkFile();
  RunEditor();
  FromWorkFile();
}

void TTwoWayFilter::BadText(const ByteString& path, std::size_t line,
                            const char* problem) {
  const std::string name =
      path.empty() ? std::string(texts::kStandardInput) : platform_.DisplayPath(path);
  throw EBadTextError(name + texts::kLineOf + std::to_string(line) + problem);
}

void TTwoWayFilter::ToWorkFile() {
  TextReader source(platform_, FSourceFile, /*utf8=*/!FAnsi);
  if (!FSourceFile.empty()) sourceIdentity_ = platform_.Identify(FSourceFile);
  TextWriter work(platform_, FWorkFile, /*privateFile=*/true);
  work.Write("\xEF\xBB\xBF");
  std::string_view bytes;
  std::u16string line;
  const bool bytePath = !FAnsi && HasUtf8BytePath();
  while (source.ReadLine(bytes)) {
    if (bytePath) {
      char* const end = DecodeReferencesUtf8(bytes, work.Reserve(bytes.size()));
      if (!end) BadText(FSourceFile, source.LineNumber(), texts::kBadUtf8Suffix);
      work.Commit(end);
      work.EndLine();
      continue;
    }
    const bool ok = FAnsi ? platform_.AnsiToUtf16(bytes, line) : DecodeUtf8(bytes, line);
    if (!ok)
      BadText(FSourceFile, source.LineNumber(),
              FAnsi ? texts::kBadAnsiSuffix : texts::kBadUtf8Suffix);
    RemoveLeadingByteOrderMark(line);
    line = Decode(std::move(line));
    work.Commit(WriteUtf8(line, work.Reserve(kMaxUtf8BytesPerUnit * line.size())));
    work.EndLine();
  }
  source.Close();
  work.Close();
  workIdentity_ = platform_.Identify(FWorkFile);
}

void TTwoWayFilter::EditorNotStarted(unsigned long error) {
  const std::string message = texts::kCannotRunPrefix + std::to_string(error) + ")";
  platform_.ShowMessage(message);
  throw EEditorNotStarted(message);
}

void TTwoWayFilter::RunEditor() {
  const ByteString commandLine = FEditor + " \"" + FWorkFile + "\"";
  if (commandLine.size() >= kCommandLineLimit) throw ERangeError();
  unsigned long error = 0;
  auto process = platform_.StartProcess(commandLine, FEditor, FWorkFile, error);
  if (!process) EditorNotStarted(error);
  editorStarted_ = true;
  platform_.DispatchMessages();
  for (;;) {
    switch (process->Wait(kWaitMilliseconds)) {
      case WaitResult::Ended:
        return;
      case WaitResult::Failed:
        throw ERangeError();
      case WaitResult::ProgramNotFound:
        // The shell's word for a missing program, unless an editor did
        // run, saved, and happened to end with the same status.
        if (platform_.Identify(FWorkFile) != workIdentity_) return;
        editorStarted_ = false;  // nothing ran that could have edited
        EditorNotStarted(kErrorFileNotFound);
      case WaitResult::TimedOut:
        platform_.DispatchMessages();
        break;
    }
  }
}

void TTwoWayFilter::CheckWorkFile() {
  TextReader work(platform_, FWorkFile, /*utf8=*/true);
  std::string_view bytes;
  bool lowSurrogate;
  while (work.ReadLine(bytes))
    if (!CheckUtf8(bytes, lowSurrogate))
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
  TextReader work(platform_, FWorkFile, /*utf8=*/true);
  if (!FSourceFile.empty() && platform_.Identify(FSourceFile) != sourceIdentity_)
    throw Exception(texts::kSourceChanged);
  TextWriter source(platform_, FSourceFile, /*privateFile=*/false);
  // A new file that replaces the source only at the end needs no check
  // pass of its own: a bad line met while converting just drops it.
  // Written in place (or to the standard output), every line lands as it
  // comes, so the whole work file is checked first.
  if (!source.ReplacesWhole()) CheckWorkFile();
  std::string_view bytes;
  std::u16string line;
  const bool bytePath = !FAnsi && HasUtf8BytePath();
  while (work.ReadLine(bytes)) {
    if (bytePath) {
      char* const end =
          EncodeReferencesUtf8(bytes, source.Reserve(kMaxEncodedBytesPerByte * bytes.size()));
      if (!end) BadText(FWorkFile, work.LineNumber(), texts::kBadUtf8Suffix);
      source.Commit(end);
      source.EndLine();
      continue;
    }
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
  work.Close();
  source.Close();
}

}  // namespace refkanji
