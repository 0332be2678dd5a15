#include "platform/win32/application.h"

#include <commctrl.h>

#include "messages/texts.h"
#include "platform/win32/wide_text.h"

namespace refkanji::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"TForm1";

// The form as designed, in pixels at 96 dots per inch.
constexpr int kFormLeft = 741, kFormTop = 278, kFormWidth = 251, kFormHeight = 107;
constexpr int kStatusLeft = 0, kStatusTop = 46, kStatusWidth = 241, kStatusHeight = 25;
constexpr int kPanelWidth = 50;
constexpr int kFontHeight = -12;
// ＭＳ Ｐゴシック
constexpr char kFontName[] = "\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";

}  // namespace

LRESULT CALLBACK Application::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_CREATE) {
    auto* application =
        reinterpret_cast<Application*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The children first, then the creation handler.
    application->BuildChildren(window);
    application->RunFormCreate();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Application::BuildChildren(HWND form) {
  const std::wstring fontName = WideFromUtf8(kFontName);
  font_ = CreateFontW(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, fontName.c_str());
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // StatusBar1 at its designed place rather than aligned by the control.
  const HWND statusBar = CreateWindowExW(
      0, STATUSCLASSNAMEW, L"",
      WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, kStatusLeft,
      kStatusTop, kStatusWidth, kStatusHeight, form, nullptr, instance_, nullptr);
  if (!statusBar) return;
  if (font_) SendMessageW(statusBar, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  int panelEdges[] = {kPanelWidth};
  SendMessageW(statusBar, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(panelEdges));
}

void Application::RunFormCreate() {
  if (created_) return;
  created_ = true;
  exitCode_ = (*formCreate_)();
}

int Application::RunMainForm(const std::function<int()>& formCreate) {
  formCreate_ = &formCreate;

  WNDCLASSEXW formClass = {};
  formClass.cbSize = sizeof formClass;
  formClass.lpfnWndProc = &Application::FormProc;
  formClass.hInstance = instance_;
  formClass.hIcon = LoadIconW(instance_, L"MAINICON");
  formClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  formClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  formClass.lpszClassName = kFormClass;
  RegisterClassExW(&formClass);

  const std::wstring caption = WideFromUtf8(texts::kFormCaption);
  // Form1: no WS_VISIBLE, and nothing ever shows it.
  const HWND form = CreateWindowExW(0, kFormClass, caption.c_str(), WS_OVERLAPPEDWINDOW,
                                    kFormLeft, kFormTop, kFormWidth, kFormHeight, nullptr,
                                    nullptr, instance_, this);
  // Without a window station (Wine without a display) no top-level window
  // can be made; the job needs none, so it runs all the same.
  RunFormCreate();

  // Closing the main form ends the application.
  if (form) DestroyWindow(form);
  if (font_) DeleteObject(font_);
  formCreate_ = nullptr;
  return exitCode_;
}

}  // namespace refkanji::win32
