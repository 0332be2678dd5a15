// The program entry on Windows: a GUI program that shows no window of its
// own; its hidden main form does the whole job while it is created.
#include <windows.h>

#include "codec/safe_chars.h"
#include "messages/texts.h"
#include "platform/win32/application.h"
#include "platform/win32/win32_platform.h"
#include "shell/main_form.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The conversion unit starts before anything else runs.
  refkanji::InitializeConv();

  refkanji::win32::Application application(instance);
  application.Title = refkanji::texts::kTitle;
  refkanji::win32::Win32Platform platform(application.Title);
  // The run-time's exit ends the process with this code (ExitProcess).
  return application.RunMainForm([&platform] { return refkanji::CreateMainForm(platform); });
}
