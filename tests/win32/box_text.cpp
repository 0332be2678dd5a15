// Prints the message boxes captioned with the given title and their
// controls, one line each, in UTF-8: the box itself first, then
//   Static <TAB> text      (Static[icon] for the icon)
//   Button <TAB> text
// xdotool can find a box on the display but not read what it says; this
// reads it from inside Wine. Exits 1 when there is no such box.
// With --answer it also presses OK in each, for a test that must not
// leave a box behind when it fails.
//
//   box_text.exe [--answer] TITLE
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/win32/wide_text.h"
#include "tests/win32/message_boxes.h"

namespace {

// One line per control: line breaks inside a text are shown as \n.
void Print(const std::string& line) {
  std::string bytes;
  for (char c : line) {
    if (c == '\n')
      bytes += "\\n";
    else if (c != '\r')
      bytes += c;
  }
  bytes += '\n';
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  const bool answer = count == 3 && std::wstring(arguments[1]) == L"--answer";
  if (!arguments || count != (answer ? 3 : 2)) {
    Print("usage: box_text [--answer] TITLE");
    return 2;
  }
  const std::string title = refkanji::win32::Utf8FromWide(arguments[count - 1]);
  const auto boxes = refkanji::testing::FindBoxes(title);
  for (HWND box : boxes) {
    Print("#32770\t" + title);
    for (const auto& control : refkanji::testing::ReadBox(box))
      Print(control.className + (control.icon ? "[icon]" : "") + "\t" + control.text);
    if (answer) refkanji::testing::AnswerOk(box);
  }
  return boxes.empty() ? 1 : 0;
}
