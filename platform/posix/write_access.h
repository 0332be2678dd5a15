// Whether the user's file could be written back, asked before the editor
// starts so that a refusal comes before the user's effort.
#pragma once

#include "platform/platform.h"

namespace refkanji::posix {

// Throws the access-denied error the write-back would meet: the file is
// not writable, or it would be replaced as a whole (one name only) and
// its folder is not writable. Anything else is left for the write-back.
void CheckWriteBack(const ByteString& path);

}  // namespace refkanji::posix
