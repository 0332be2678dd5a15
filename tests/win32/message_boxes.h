// Finding, reading and answering the program's message boxes from another
// process, for tests that run under a display.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace refkanji::testing {

struct BoxControl {
  std::string className;
  std::string text;  // UTF-8
  bool icon = false;  // a static control showing an icon
};

// Visible dialog windows (class #32770) captioned `caption` (UTF-8); with
// a process id, only that process's.
std::vector<HWND> FindBoxes(const std::string& caption, DWORD processId = 0);

// The box's child controls in their order.
std::vector<BoxControl> ReadBox(HWND box);

// The text of the box's message: its static control that is not an icon.
std::string BoxMessage(HWND box);

// Presses the box's OK button.
void AnswerOk(HWND box);

}  // namespace refkanji::testing
