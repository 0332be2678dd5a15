// The program entry on Windows: a GUI program that shows no window of its
// own; its hidden main form does the whole job while it is created.
#include <windows.h>

#include "bytepath/kernel_choice.h"
#include "codec/safe_chars.h"
#include "messages/texts.h"
#include "platform/win32/application.h"
#include "platform/win32/win32_platform.h"
#include "shell/main_form.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The conversion unit starts before anything else runs: the repertoire,
  // and the processor's best kernel tier (this build has the plain one
  // alone, and no standard error to say more).
  const refkanji::ConversionSetup setup{refkanji::InitializeConv(),
                                        *refkanji::ChooseUtf8Kernels("").kernels};

  refkanji::win32::Application application(instance);
  application.Title = refkanji::texts::kTitle;
  refkanji::win32::Win32Platform platform(application.Title);
  // The run-time's exit ends the process with this code (ExitProcess).
  return application.RunMainForm(
      [&platform, &setup] { return refkanji::CreateMainForm(platform, setup); });
}
