// The small window layer of the program: the application object and its
// hidden main form. The form is made as a real top-level window so that
// the program is an ordinary Windows application, but it is never shown,
// and no message loop is entered: the whole job runs while the form is
// being created.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace refkanji::win32 {

class Application {
 public:
  explicit Application(HINSTANCE instance) : instance_(instance) {}

  // UTF-8; the caption of every message box.
  std::string Title;

  // Creates the main form `Form1` of class TForm1, hidden, with its status
  // bar, and runs `formCreate` once it and its children exist, before it
  // could be shown. Then closes the form. Returns what `formCreate`
  // returned.
  int RunMainForm(const std::function<int()>& formCreate);

 private:
  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void BuildChildren(HWND form);
  void RunFormCreate();

  HINSTANCE instance_;
  const std::function<int()>* formCreate_ = nullptr;
  bool created_ = false;
  int exitCode_ = 0;
  HFONT font_ = nullptr;
};

}  // namespace refkanji::win32
