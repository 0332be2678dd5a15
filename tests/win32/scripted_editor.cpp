// A stand-in for the user's editor in the end-to-end tests: it does what
// its arguments say, in their order, to the file named by its last
// argument, then ends at once. It shows no window.
//
//   editor.exe [ACTION ...] WORKFILE
//     --copy FILE       copy the work file's bytes to FILE
//     --name FILE       write the work file's path to FILE
//     --cmdline FILE    write the editor's whole command line to FILE
//     --startup FILE    write the start-up information it was given to FILE
//     --form FILE       describe the program's hidden form, as found by its
//                       class and caption, to FILE (UTF-8)
//     --put HEX         replace the work file's content by these bytes
//     --delete          delete the work file
//     --link FILE       give the work file a second name, FILE (a hard link)
//     --wait-event NAME wait until the named event is set
//     --sleep MS        wait this many milliseconds
//     --touch FILE      create FILE, empty
//     --later HEX FILE  hand the file on: start a copy of itself that puts
//                       HEX in the work file a second later and then
//                       creates FILE, and go on at once
//     --crash           end at once as a crashed program does (0xC0000005)
//     --exit N          end with exit code N
//
// Arguments are split by the C run-time's usual rules; paths are bytes in
// the ANSI code page, as the program under test gives them.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "messages/texts.h"
#include "platform/win32/wide_text.h"
#include "tests/win32/test_files.h"

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool FromHex(const std::string& hex, std::string& bytes) {
  bytes.clear();
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = Hex(hex[i]), low = Hex(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

std::string Number(long value) { return std::to_string(value); }

// "x y width height" of a window, the position in its parent's client
// area for a child and on the screen otherwise.
std::string Bounds(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  if (const HWND parent = GetParent(window))
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  return Number(rect.left) + " " + Number(rect.top) + " " + Number(rect.right - rect.left) + " " +
         Number(rect.bottom - rect.top);
}

std::string WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return refkanji::win32::Utf8FromWide(text);
}

std::string ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return refkanji::win32::Utf8FromWide(name);
}

BOOL CALLBACK DescribeChild(HWND child, LPARAM context) {
  auto& out = *reinterpret_cast<std::string*>(context);
  out += "child " + ClassName(child) + " " + Bounds(child) + "\n";
  return TRUE;
}

// One line for the form, one for each child window.
std::string DescribeForm() {
  const std::wstring caption = refkanji::win32::WideFromUtf8(refkanji::texts::kFormCaption);
  const HWND form = FindWindowW(L"TForm1", caption.c_str());
  if (!form) return "none\n";
  std::string out = "form " + ClassName(form) + " " + WindowText(form) + " " +
                    (IsWindowVisible(form) ? "visible" : "hidden") + " " + Bounds(form) + "\n";
  EnumChildWindows(form, &DescribeChild, reinterpret_cast<LPARAM>(&out));
  return out;
}

std::string DescribeStartup() {
  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  return Number(startup.dwX) + " " + Number(startup.dwY) + " " + Number(startup.dwXSize) + " " +
         Number(startup.dwYSize) + " " + Number(startup.wShowWindow) + " " +
         Number(startup.dwFlags);
}

int Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "editor: %s %s\n", what, detail.c_str());
  return 99;
}

}  // namespace

int main(int argc, char** argv) {
  using refkanji::testing::ReadBytes;
  using refkanji::testing::WriteBytes;
  if (argc < 2) return Fail("usage:", "editor [ACTION ...] WORKFILE");
  const std::string work = argv[argc - 1];
  int exitCode = 0;
  try {
    for (int i = 1; i < argc - 1; ++i) {
      const std::string action = argv[i];
      const bool hasValue = i + 1 < argc - 1;
      const std::string value = hasValue ? argv[i + 1] : "";
      std::string bytes;
      if (action == "--delete") {
        if (!DeleteFileA(work.c_str())) return Fail("cannot delete", work);
        continue;
      }
      if (action == "--crash") TerminateProcess(GetCurrentProcess(), 0xC0000005);
      if (!hasValue) return Fail("missing value for", action);
      ++i;
      if (action == "--copy") {
        WriteBytes(value, ReadBytes(work));
      } else if (action == "--name") {
        WriteBytes(value, work);
      } else if (action == "--cmdline") {
        WriteBytes(value, GetCommandLineA());
      } else if (action == "--startup") {
        WriteBytes(value, DescribeStartup());
      } else if (action == "--form") {
        WriteBytes(value, DescribeForm());
      } else if (action == "--put") {
        if (!FromHex(value, bytes)) return Fail("bad hex", value);
        WriteBytes(work, bytes);
      } else if (action == "--wait-event") {
        const HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, value.c_str());
        if (!event) return Fail("no event", value);
        WaitForSingleObject(event, INFINITE);
        CloseHandle(event);
      } else if (action == "--sleep") {
        Sleep(static_cast<DWORD>(std::atoi(value.c_str())));
      } else if (action == "--touch") {
        WriteBytes(value, "");
      } else if (action == "--link") {
        if (!CreateHardLinkA(value.c_str(), work.c_str(), nullptr))
          return Fail("cannot link", value);
      } else if (action == "--later") {
        if (i + 1 >= argc - 1) return Fail("missing file for", action);
        const std::string marker = argv[++i];
        char self[MAX_PATH + 1] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string line = "\"" + std::string(self) + "\" --sleep 1000 --put " + value +
                           " --touch \"" + marker + "\" \"" + work + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION writer = {};
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &writer))
          return Fail("cannot start", line);
        CloseHandle(writer.hThread);
        CloseHandle(writer.hProcess);
      } else if (action == "--exit") {
        exitCode = std::atoi(value.c_str());
      } else {
        return Fail("unknown action", action);
      }
    }
  } catch (const std::exception& failure) {
    return Fail("failed:", failure.what());
  }
  return exitCode;
}
