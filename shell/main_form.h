// The main form: created hidden, it runs the whole edit cycle while it is
// being created and is never shown.
#pragma once

#include <string>

#include "cycle/conversion_setup.h"
#include "platform/platform.h"

namespace refkanji {

class TForm1 {
 public:
  TForm1(Platform& platform, const ConversionSetup& setup) : platform_(platform), setup_(setup) {}

  // Chooses the file and mode, reads the editor, names the work file and
  // runs one edit cycle. Failures leave as exceptions; the work file is
  // removed unless it may hold the user's edit, which the exception then
  // names and the platform remembers for the file. An edit remembered
  // before is pointed out first, or, when the command line asks, is where
  // the cycle starts (shell/kept_edit.h).
  void FormCreate();

  bool AnsiMode = false;
  ByteString WorkFileName;
  ByteString SourceFileName;
  ByteString EditorCommand;

 private:
  Platform& platform_;
  const ConversionSetup setup_;
};

// Creates the main form and reports what leaves its FormCreate in the
// error box. Returns the process's exit code: 0 after a completed cycle,
// 1 after any reported failure. The conversions run with `setup`.
int CreateMainForm(Platform& platform, const ConversionSetup& setup);

// The error box text: the message, a full stop when its last character
// begins with a byte above '.', the copy of the old content of a source
// that may now be incomplete, and the file that keeps the edit.
std::string ErrorBoxText(const std::string& message, const std::string& recoveryFile,
                         const std::string& originalCopy = "");

}  // namespace refkanji
