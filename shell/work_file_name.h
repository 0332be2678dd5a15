// The work file's name: <temp><separator>refkanji<17-digit stamp>.txt,
// the stamp being the local time to the millisecond.
#pragma once

#include <string>

#include "platform/platform.h"

namespace refkanji {

// yyyymmddhhmmsszzz, every field zero-padded to its width.
std::string FormatStamp(const LocalTime& time);

ByteString BuildWorkFileName(const ByteString& directory, char separator,
                             const std::string& stamp);

// The same moment one millisecond later, carried through to the year.
LocalTime AddMillisecond(LocalTime time);

// Builds the name from the current time and claims it by creating the
// file. A name already taken (another run in the same millisecond, a
// clock set back) moves the stamp on by one millisecond.
ByteString ReserveWorkFile(Platform& platform);

}  // namespace refkanji
