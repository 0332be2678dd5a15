// The folder for the work file, checked before the work file is made, so
// that a TMPDIR that cannot serve is reported as what it is.
#pragma once

#include "platform/platform.h"

namespace refkanji::posix {

// Throws an Exception naming `folder` when it is missing, is not a
// folder, cannot be written, may be written by other users without the
// sticky bit, or is too long a path for the work file.
void CheckTempFolder(const ByteString& folder);

}  // namespace refkanji::posix
