/*
 * Starts the program as a child process with its own TEMP, optional redirected standard handles
 * and an optional working directory, then polls until the child exits or passes a time limit. On
 * each poll it finds the child's boxes captioned with the program title, records each window once
 * as a plain box or a question, presses OK on plain boxes and posts the chosen answer to
 * questions. The result holds the recorded boxes, the exit code and whether the child was killed.
 */
#include "tests/win32/program_run.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "messages/texts.h"
#include "tests/win32/message_boxes.h"
#include "tests/win32/test_files.h"

namespace refkanji::testing {

namespace {

constexpr DWORD kPollMs = 100;

bool StartsWithNoCase(const char* entry, const char* prefix) {
  return _strnicmp(entry, prefix, std::strlen(prefix)) == 0;
}

// This process's environment with TEMP replaced.
std::string EnvironmentWithTemp(const std::string& temp) {
  std::string block;
  // Entries named TEMP in any letter case are dropped, so the one TEMP appended below is the only
  // one.
  char* const strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry; entry += std::strlen(entry) + 1)
    if (!StartsWithNoCase(entry, "TEMP=")) block.append(entry, std::strlen(entry) + 1);
  FreeEnvironmentStringsA(strings);
  block += "TEMP=" + temp;
  // One NUL ends the TEMP entry and the second ends the whole block.
  block += '\0';
  block += '\0';
  return block;
}

std::wstring WideFromAnsi(const std::string& text) {
  if (text.empty()) return {};
  // Each ANSI byte yields at most one UTF-16 unit, so text.size() is room enough; a failed
  // conversion gives an empty string.
  std::wstring wide(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  wide.resize(length > 0 ? length : 0);
  return wide;
}

HANDLE InheritableFile(const std::string& path, bool output) {
  // The handle is inheritable so the child can take it as a standard handle; output files are
  // created or truncated, input files must already exist.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const HANDLE file = CreateFileA(path.c_str(), output ? GENERIC_WRITE : GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  output ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return file;
}

SeenBox Read(HWND box) {
  SeenBox seen;
  seen.message = BoxMessage(box);
  for (const BoxControl& control : ReadBox(box)) {
    if (control.icon) seen.icon = true;
    if (control.className == "Button") seen.buttons.push_back(control.text);
  }
  return seen;
}

}  // namespace

bool HaveDisplay() { return GetEnvironmentVariableA("DISPLAY", nullptr, 0) > 0; }

RunResult RunProgram(const std::string& commandLine, const RunOptions& options) {
  // As CreateProcessA would pass it on.
  return RunProgram(WideFromAnsi(commandLine), options);
}

RunResult RunProgram(const std::wstring& commandLine, const RunOptions& options) {
  std::string environment = EnvironmentWithTemp(options.temp);
  // CreateProcessW may write into the command line, so it gets a mutable NUL-terminated copy.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  HANDLE input = nullptr, output = nullptr;
  const bool handles = !options.standardInput.empty() || !options.standardOutput.empty();
  if (handles) {
    if (!options.standardInput.empty()) input = InheritableFile(options.standardInput, false);
    if (!options.standardOutput.empty()) output = InheritableFile(options.standardOutput, true);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    // Standard error shares the output file; a stream that is not redirected is left null.
    startup.hStdError = output;
  }
  PROCESS_INFORMATION process = {};
  const std::wstring directory = WideFromAnsi(options.currentDirectory);
  // The environment block stays ANSI (no CREATE_UNICODE_ENVIRONMENT).
  const BOOL started = CreateProcessW(
      nullptr, line.data(), nullptr, nullptr, handles, 0, environment.data(),
      directory.empty() ? nullptr : directory.c_str(), &startup, &process);
  // Saved before CloseHandle can overwrite the last error; the parent's copies of the files are
  // closed because the child holds its own.
  const DWORD startError = GetLastError();
  if (input) CloseHandle(input);
  if (output) CloseHandle(output);
  if (!started)
    throw std::runtime_error("cannot start " + Utf8(commandLine) + ": error " +
                             std::to_string(startError));
  CloseHandle(process.hThread);

  RunResult result;
  std::vector<HWND> answered;
  const ULONGLONG start = GetTickCount64();
  while (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_TIMEOUT) {
    for (HWND box : FindBoxes(texts::kTitle, process.dwProcessId)) {
      const SeenBox seen = Read(box);
      // A question has exactly two buttons, one of them OK, for example OK and Cancel; a box with
      // only OK is a plain box.
      const bool question =
          std::find(seen.buttons.begin(), seen.buttons.end(), "OK") != seen.buttons.end() &&
          seen.buttons.size() == 2;
      // A window is seen on every poll until it closes, so recording is keyed on its handle while
      // the answer is posted again on each pass.
      if (std::find(answered.begin(), answered.end(), box) == answered.end()) {
        (question ? result.questions : result.boxes).push_back(seen);
        answered.push_back(box);
      }
      if (!question) {
        AnswerOk(box);
      } else if (options.answerAfter.empty() ||
                 GetFileAttributesA(options.answerAfter.c_str()) != INVALID_FILE_ATTRIBUTES) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(options.answer, BN_CLICKED), 0);
      }
    }
    // Time is checked once per poll, so a run can overshoot limitMs by one wait and one pass over
    // the boxes; a killed child reports exit code 255.
    if (GetTickCount64() - start >= options.limitMs) {
      TerminateProcess(process.hProcess, 255);
      WaitForSingleObject(process.hProcess, INFINITE);
      result.killed = true;
      break;
    }
  }
  GetExitCodeProcess(process.hProcess, &result.exitCode);
  CloseHandle(process.hProcess);
  return result;
}

}  // namespace refkanji::testing
