// The program entry on POSIX: no window, so the main form's work runs
// directly.
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "bytepath/kernel_choice.h"
#include "codec/safe_chars.h"
#include "messages/texts.h"
#include "platform/posix/background_close.h"
#include "platform/posix/command_options.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/standard_streams.h"
#include "platform/posix/signals.h"
#include "shell/main_form.h"

int main(int argc, char** argv) {
  refkanji::posix::CommandRequest edit;
  if (const auto exitCode = refkanji::posix::HandleCommandLine(argc, argv, edit))
    return *exitCode;
  refkanji::posix::SecureStandardStreams();
  // The conversions' start-up: the repertoire, and the kernel tier,
  // the processor's best or the one REFKANJI_KERNELS names.
  const char* forced = std::getenv("REFKANJI_KERNELS");
  const refkanji::KernelChoice kernels = refkanji::ChooseUtf8Kernels(forced ? forced : "");
  if (!kernels.note.empty())
    std::fprintf(stderr, "%s: %s\n", refkanji::texts::kTitle, kernels.note.c_str());
  const refkanji::ConversionSetup setup{refkanji::InitializeConv(), *kernels.kernels};
  refkanji::posix::SetUpProgramSignals();
  refkanji::posix::PosixPlatform platform(std::move(edit.cycleArguments), edit.recover);
  const int exitCode = refkanji::CreateMainForm(platform, setup);
  refkanji::posix::AwaitBackgroundCloses();
  refkanji::posix::DeliverHeldSignal();
  return exitCode;
}
