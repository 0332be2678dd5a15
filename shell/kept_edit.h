// The edit a failed cycle kept, found again by its source: the notice
// before the next edit, and the edit a recovering cycle starts from.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace refkanji {

// "2026-12-16 12:34": when an edit was kept, as the notice shows it.
std::string KeptEditTime(const LocalTime& keptAt);

// The notice's text: which file keeps the edit (as DisplayPath shows
// it), since when, and how to take it back; a full stop closes it, as
// the error lines.
std::string KeptEditNotice(const std::string& workFile, const LocalTime& keptAt);

// The edit kept for `source` whose work file is still there. A record
// whose work file has gone is forgotten, without a word.
std::optional<KeptEdit> LiveKeptEdit(Platform& platform, const ByteString& source);

}  // namespace refkanji
