/*
 * Formats the notice for a kept edit, and finds a kept edit whose work file still exists, asking
 * the platform for the record and clearing it once the file is gone.
 */
#include "shell/kept_edit.h"

#include <cstdio>

#include "messages/texts.h"

namespace refkanji {

std::string KeptEditTime(const LocalTime& t) {
  char text[64];
  // The fields are zero-padded, so 2026-3-5 9:07 prints as "2026-03-05 09:07"; seconds are left
  // out.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  return text;
}

std::string KeptEditNotice(const std::string& workFile, const LocalTime& keptAt) {
  return texts::kKeptEditPrefix + workFile + texts::kKeptEditAt + KeptEditTime(keptAt) +
         texts::kKeptEditSuffix + ".";
}

std::optional<KeptEdit> LiveKeptEdit(Platform& platform, const ByteString& source) {
  std::optional<KeptEdit> kept = platform.FindKeptEdit(source);
  // A record whose work file is gone is forgotten, so later runs do not find it either.
  if (kept && !platform.Identify(kept->workFile).exists) {
    platform.ForgetKeptEdit(source);
    kept.reset();
  }
  return kept;
}

}  // namespace refkanji
