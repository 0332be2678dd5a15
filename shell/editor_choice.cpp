#include "shell/editor_choice.h"

namespace refkanji {

namespace {

// The settings are read through a buffer of this size: at most 2047
// bytes of the value are taken.
constexpr std::size_t kProfileBuffer = 2048;

}  // namespace

ByteString ChooseEditorCommand(const EditorSources& sources, const SettingReader& readSetting) {
  if (!sources.forThisRun.empty()) return sources.forThisRun;
  ByteString fallback;
  for (const ByteString& candidate : sources.fallbacks)
    if (!candidate.empty()) {
      fallback = candidate;
      break;
    }
  const ByteString setting = readSetting(fallback);
  return setting.empty() && sources.emptySettingNamesNone ? fallback : setting;
}

ByteString ChooseEditorCommand(Platform& platform) {
  return ChooseEditorCommand(platform.EditorCommandSources(), [&](const ByteString& fallback) {
    return platform.ReadProfileString("refkanji.ini", "Editor", "Program", fallback,
                                      kProfileBuffer);
  });
}

}  // namespace refkanji
