/*
 * Finds visible dialog windows by caption with EnumWindows, then reads each one's child controls
 * with EnumChildWindows into BoxControl records holding UTF-8 text and an icon flag. Each callback
 * gets its result container through the LPARAM, so the container lives on the calling function's
 * stack for one call. BoxMessage and AnswerOk build on these.
 */
#include "tests/win32/message_boxes.h"

#include "platform/win32/wide_text.h"

namespace refkanji::testing {

namespace {

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  // Class names longer than 255 characters come back truncated.
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // The extra character leaves GetWindowTextW room for its terminator; the string is then cut to
  // the count it reports, so it never ends in NUL.
  std::wstring text(length + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), length + 1));
  return text;
}

struct Search {
  std::wstring caption;
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK AddIfBox(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<Search*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // A process id of 0 accepts boxes from any process; the callback returns TRUE after a match too,
  // so enumeration goes on and every match is collected.
  if (IsWindowVisible(window) && ClassOf(window) == L"#32770" &&
      TextOf(window) == search.caption && (search.processId == 0 || owner == search.processId))
    search.found.push_back(window);
  return TRUE;
}

BOOL CALLBACK AddControl(HWND window, LPARAM context) {
  auto& controls = *reinterpret_cast<std::vector<BoxControl>*>(context);
  BoxControl control;
  const std::wstring className = ClassOf(window);
  control.className = win32::Utf8FromWide(className);
  control.text = win32::Utf8FromWide(TextOf(window));
  // A box without an icon may keep an empty icon control.
  DWORD_PTR icon = 0;
  // A control counts as an icon only when it is Static, has the SS_ICON style and answers
  // STM_GETICON with a non-null handle within five seconds; a hung window gives false instead of
  // blocking.
  control.icon = className == L"Static" &&
                 (GetWindowLongW(window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                 SendMessageTimeoutW(window, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &icon) &&
                 icon != 0;
  controls.push_back(control);
  return TRUE;
}

}  // namespace

std::vector<HWND> FindBoxes(const std::string& caption, DWORD processId) {
  Search search{win32::WideFromUtf8(caption), processId, {}};
  EnumWindows(&AddIfBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<BoxControl> ReadBox(HWND box) {
  std::vector<BoxControl> controls;
  EnumChildWindows(box, &AddControl, reinterpret_cast<LPARAM>(&controls));
  return controls;
}

std::string BoxMessage(HWND box) {
  for (const BoxControl& control : ReadBox(box))
    if (control.className == "Static" && !control.icon && !control.text.empty())
      return control.text;
  return {};
}

void AnswerOk(HWND box) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

}  // namespace refkanji::testing
