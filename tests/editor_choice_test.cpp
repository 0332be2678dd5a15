// Which editor a cycle starts: the settings file, the environment and the
// fallbacks, in one table.
#include "shell/editor_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace refkanji {
namespace {

// One case of the table: the sources the system gives, what the settings file's Program= entry
// holds (nullopt makes the reader hand back the fallback it was passed), the command expected, and
// whether the settings must have been read.
struct Row {
  const char* name;
  EditorSources sources;
  std::optional<ByteString> setting;  // Program=; nullopt: missing
  ByteString chosen;
  bool settingsRead;
};

// gtest prints a failing parameter through this, so a failure names its row instead of dumping the
// struct's bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// As the systems give them.
EditorSources Linux(ByteString forThisRun, ByteString visual, ByteString editor,
                    bool editorOnPath) {
  // The run's editor comes first, then VISUAL and EDITOR in that order; the last field true makes
  // an empty setting name no editor, as the linux_empty_setting_names_none row shows by falling
  // through to "ed".
  EditorSources sources{forThisRun, {visual, editor}, true};
  // "editor" goes in only when it is on the path, always before "vi", so "vi" is the last resort.
  if (editorOnPath) sources.fallbacks.push_back("editor");
  sources.fallbacks.push_back("vi");
  return sources;
}
// No editor for this run and only notepad.exe to fall back on; false makes an empty setting an
// empty command, not a pass to the fallbacks.
const EditorSources kWindows{"", {"notepad.exe"}, false};

const Row kRows[] = {
    {"linux_for_this_run_first", Linux("nano", "emacs", "", true), "vim", "nano", false},
    {"linux_settings_next", Linux("", "emacs", "", true), "vim", "vim", true},
    {"linux_visual_without_settings", Linux("", "emacs", "ed", true), std::nullopt, "emacs",
     true},
    {"linux_editor_variable", Linux("", "", "ed", true), std::nullopt, "ed", true},
    {"linux_empty_setting_names_none", Linux("", "", "ed", true), "", "ed", true},
    {"linux_the_systems_editor", Linux("", "", "", true), std::nullopt, "editor", true},
    {"linux_vi_last", Linux("", "", "", false), std::nullopt, "vi", true},
    {"windows_settings", kWindows, "\"C:\\e.exe\" -x", "\"C:\\e.exe\" -x", true},
    {"windows_notepad_without_settings", kWindows, std::nullopt, "notepad.exe", true},
    {"windows_empty_setting_is_an_empty_command", kWindows, "", "", true},
};

class EditorChoiceTable : public ::testing::TestWithParam<Row> {};

TEST_P(EditorChoiceTable, TakesTheFirstThatNamesAnEditor) {
  const Row& row = GetParam();
  bool read = false;
  // The reader stands in for the settings file: it records that it was called and returns the
  // row's setting, or the fallback the chooser gave it.
  const ByteString chosen = ChooseEditorCommand(row.sources, [&](const ByteString& fallback) {
    read = true;
    return row.setting.value_or(fallback);
  });
  EXPECT_EQ(chosen, row.chosen);
  // In the first row the editor named for this run wins before the settings file is ever read.
  EXPECT_EQ(read, row.settingsRead);
}

INSTANTIATE_TEST_SUITE_P(, EditorChoiceTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace refkanji
