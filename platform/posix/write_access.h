// Whether the user's file could be written back, asked before the editor
// starts so that a refusal comes before the user's effort.
#pragma once

#include "platform/platform.h"
#include "platform/posix/source_place.h"

namespace refkanji::posix {

// Throws the access-denied error the write-back would meet: the file is
// not writable, or is append-only or immutable (chattr +a, +i). Anything
// else is left for the write-back.
void CheckWriteBack(const ByteString& path);
// The same for the file at the place where it was read: another file
// there now is refused with the "changed meanwhile" failure.
void CheckWriteBack(const SourcePlace& place);

}  // namespace refkanji::posix
