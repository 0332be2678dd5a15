#include "tests/win32/program_run.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "messages/texts.h"
#include "tests/win32/message_boxes.h"

namespace refkanji::testing {

namespace {

// Long enough for the 32-bit program under emulation; a run that takes
// longer is stuck, not slow.
constexpr DWORD kRunLimitMs = 300000;
constexpr DWORD kPollMs = 100;

bool StartsWithNoCase(const char* entry, const char* prefix) {
  return _strnicmp(entry, prefix, std::strlen(prefix)) == 0;
}

// This process's environment with TEMP replaced.
std::string EnvironmentWithTemp(const std::string& temp) {
  std::string block;
  char* const strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry; entry += std::strlen(entry) + 1)
    if (!StartsWithNoCase(entry, "TEMP=")) block.append(entry, std::strlen(entry) + 1);
  FreeEnvironmentStringsA(strings);
  block += "TEMP=" + temp;
  block += '\0';
  block += '\0';
  return block;
}

HANDLE InheritableFile(const std::string& path, bool output) {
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
  std::string environment = EnvironmentWithTemp(options.temp);
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  HANDLE input = nullptr, output = nullptr;
  const bool handles = !options.standardInput.empty() || !options.standardOutput.empty();
  if (handles) {
    if (!options.standardInput.empty()) input = InheritableFile(options.standardInput, false);
    if (!options.standardOutput.empty()) output = InheritableFile(options.standardOutput, true);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessA(
      nullptr, line.data(), nullptr, nullptr, handles, 0, environment.data(),
      options.currentDirectory.empty() ? nullptr : options.currentDirectory.c_str(), &startup,
      &process);
  const DWORD startError = GetLastError();
  if (input) CloseHandle(input);
  if (output) CloseHandle(output);
  if (!started)
    throw std::runtime_error("cannot start " + commandLine + ": error " +
                             std::to_string(startError));
  CloseHandle(process.hThread);

  RunResult result;
  std::vector<HWND> answered;
  const ULONGLONG start = GetTickCount64();
  while (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_TIMEOUT) {
    for (HWND box : FindBoxes(texts::kTitle, process.dwProcessId)) {
      const SeenBox seen = Read(box);
      const bool question =
          std::find(seen.buttons.begin(), seen.buttons.end(), "OK") != seen.buttons.end() &&
          seen.buttons.size() == 2;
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
    if (GetTickCount64() - start >= kRunLimitMs) {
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
