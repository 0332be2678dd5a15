/*
 * Names a failure's file for the user; an empty path yields the given standard stream's name.
 */
#include "messages/file_subject.h"

namespace refkanji {

std::string FileSubject(Platform& platform, const ByteString& path,
                        const char* standardStream) {
  return path.empty() ? std::string(standardStream) : platform.DisplayPath(path);
}

}  // namespace refkanji
