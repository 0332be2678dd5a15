// Which editor a cycle starts: the one place that chooses, as git's
// editor launch does, apart from how the system starts it.
#pragma once

#include <functional>

#include "platform/platform.h"

namespace refkanji {

// The settings file's value, or `fallback` where the file, its section
// or its key is missing.
using SettingReader = std::function<ByteString(const ByteString& fallback)>;

// The first of these that names an editor:
// 1. the editor named for this run (REFKANJI_EDITOR);
// 2. [Editor] Program= of refkanji.ini, read through `readSetting`
//    (not read when 1 names one); an empty value names an empty command,
//    or, where `emptySettingNamesNone`, nothing;
// 3. the first fallback that is not empty ($VISUAL, $EDITOR, `editor`
//    where it is on PATH, vi; notepad.exe on Windows).
ByteString ChooseEditorCommand(const EditorSources& sources, const SettingReader& readSetting);

// The same with the settings file and the sources of `platform`.
ByteString ChooseEditorCommand(Platform& platform);

}  // namespace refkanji
