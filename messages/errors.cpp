/*
 * Turns failures into the fixed texts the user sees: InOutErrorMessage maps an I/O code to its
 * message, and each exception constructor hands its text to Exception.
 */
#include "messages/errors.h"

#include "messages/texts.h"

namespace refkanji {

std::string InOutErrorMessage(unsigned long code) {
  switch (code) {
    case 2: return texts::kFileNotFound;
    case 3: return texts::kInvalidFileName;
    case 4: return texts::kTooManyOpenFiles;
    case 5: return texts::kAccessDenied;
    case 100: return texts::kReadBeyondEnd;
    case 101: return texts::kDiskFull;
    case 106: return texts::kNotANumber;
    default:
      // Any code without a text, such as 233, shows as kIoErrorPrefix followed by "233)".
      return texts::kIoErrorPrefix + std::to_string(code) + ")";
  }
}

EInOutError::EInOutError(unsigned long code)
    : Exception(InOutErrorMessage(code)), code_(code) {}

// Keeps the code but shows the caller's text in place of the mapped one.
EInOutError::EInOutError(unsigned long code, const std::string& message)
    : Exception(message), code_(code) {}

ERangeError::ERangeError() : Exception(texts::kRangeError) {}

EAbstractError::EAbstractError() : Exception(texts::kAbstractError) {}

EStopped::EStopped(const std::string& signalName)
    : Exception(signalName + texts::kStoppedSuffix) {}

}  // namespace refkanji
