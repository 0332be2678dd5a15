// The program entry on POSIX: no window, so the main form's work runs
// directly.
#include <utility>
#include <vector>

#include "codec/safe_chars.h"
#include "platform/posix/background_close.h"
#include "platform/posix/command_options.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/standard_streams.h"
#include "platform/posix/signals.h"
#include "shell/main_form.h"

int main(int argc, char** argv) {
  std::vector<refkanji::ByteString> arguments;
  if (const auto exitCode = refkanji::posix::HandleCommandLine(argc, argv, arguments))
    return *exitCode;
  refkanji::posix::SecureStandardStreams();
  refkanji::InitializeConv();
  refkanji::posix::SetUpProgramSignals();
  refkanji::posix::PosixPlatform platform(std::move(arguments));
  const int exitCode = refkanji::CreateMainForm(platform);
  refkanji::posix::AwaitBackgroundCloses();
  refkanji::posix::DeliverHeldSignal();
  return exitCode;
}
