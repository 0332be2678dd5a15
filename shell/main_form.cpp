#include "shell/main_form.h"

#include <exception>
#include <new>
#include <string>

#include "messages/errors.h"
#include "cycle/kanji_filter.h"
#include "messages/texts.h"
#include "shell/command_line.h"
#include "shell/editor_choice.h"
#include "shell/kept_edit.h"
#include "shell/work_file_name.h"

namespace refkanji {

namespace {

// The first byte of the last (UTF-8) character of a non-empty text.
unsigned char LastCharacterLeadByte(const std::string& text) {
  std::size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return static_cast<unsigned char>(text[i]);
}

// A failure from outside the program's own exceptions, as the user reads
// it: the library's English only where nothing better is known.
std::string FailureText(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure)) return texts::kOutOfMemory;
  return failure.what();
}

}  // namespace

void TForm1::FormCreate() {
  const SourceChoice choice = ChooseSource(ArgumentsAfterProgram(platform_.Arguments()));
  SourceFileName = choice.sourceFileName;
  AnsiMode = choice.ansiMode;
  // An edit kept for this source by an earlier run: taken back when the
  // command line asks, else pointed out before the editor hides it.
  const bool recovering = platform_.RecoverKeptEdit() && !SourceFileName.empty();
  const std::optional<KeptEdit> kept =
      SourceFileName.empty() ? std::nullopt : LiveKeptEdit(platform_, SourceFileName);
  if (recovering && !kept) {
    Exception none(texts::kNoKeptEdit);
    none.SetSubject(platform_.DisplayPath(SourceFileName));
    throw none;
  }
  if (kept && !recovering)
    platform_.ShowMessageAbout(platform_.DisplayPath(SourceFileName),
                               KeptEditNotice(platform_.DisplayPath(kept->workFile), kept->keptAt));
  EditorCommand = ChooseEditorCommand(platform_);
  WorkFileName = ReserveWorkFile(platform_);

  TKanjiFilter filter(platform_, EditorCommand, SourceFileName, WorkFileName, AnsiMode, setup_);
  filter.SetAnsiModeExplicit(choice.ansiMode && choice.modeExplicit);
  if (recovering) filter.StartFromKeptEdit(kept->workFile);
  // The work file goes when it holds nothing of the user's; once the
  // editor has had it, it stays and the failure names it.
  // (An editor may have removed it: then there is nothing to name.)
  // A work file that is no longer ours is neither named nor deleted.
  auto settle = [&](Exception& failure) {
    switch (filter.WorkFile()) {
      case WorkFileState::ProgramsOwn:
        platform_.Delete(WorkFileName);
        break;
      case WorkFileState::UsersEdit:
        if (platform_.Identify(WorkFileName).exists) {
          failure.SetRecoveryFile(platform_.DisplayPath(WorkFileName));
          // Remembered too, as the message may reach no one (a terminal
          // hung up). The newest edit is the one to take back.
          if (!SourceFileName.empty()) platform_.RememberKeptEdit(SourceFileName, WorkFileName);
        }
        break;
      case WorkFileState::NotOurs:
        break;
    }
    // Written in place up to the failure: the old content's copy says
    // what the source held.
    const ByteString& copy = filter.OriginalCopy();
    if (!copy.empty() && platform_.Identify(copy).exists)
      failure.SetOriginalCopy(platform_.DisplayPath(copy));
  };
  try {
    filter.Execute();
  } catch (Exception& failure) {
    settle(failure);
    throw;
  } catch (const std::exception& other) {
    Exception failure(FailureText(other));
    settle(failure);
    throw failure;
  }
  platform_.Delete(WorkFileName);
  // Taken back and written: the kept edit has done its work. A cancelled
  // cycle leaves it to be taken back again.
  if (recovering && filter.WroteBack()) {
    platform_.Delete(kept->workFile);
    platform_.ForgetKeptEdit(SourceFileName);
  }
}

std::string ErrorBoxText(const std::string& message, const std::string& recoveryFile,
                         const std::string& originalCopy) {
  std::string text = message;
  if (!text.empty() && LastCharacterLeadByte(text) > '.') text += '.';
  if (!originalCopy.empty()) {
    text += '\n';
    text += texts::kOriginalCopyPrefix;
    text += originalCopy;
  }
  if (!recoveryFile.empty()) {
    text += '\n';
    text += texts::kRecoveryPrefix;
    text += recoveryFile;
  }
  return text;
}

int CreateMainForm(Platform& platform, const ConversionSetup& setup) {
  TForm1 form(platform, setup);
  try {
    form.FormCreate();
    return 0;
  } catch (const EEditorNotStarted&) {
    return 1;  // its own message has been shown
  } catch (const Exception& failure) {
    platform.ShowErrorBoxAbout(
        failure.Subject(),
        ErrorBoxText(failure.Message(), failure.RecoveryFile(), failure.OriginalCopy()));
  } catch (const std::exception& failure) {
    platform.ShowErrorBox(ErrorBoxText(FailureText(failure), ""));
  }
  return 1;
}

}  // namespace refkanji
