// Failures of a file operation name the file they are about.
#pragma once

#include <string>

#include "messages/errors.h"
#include "platform/platform.h"

namespace refkanji {

// A file's name as a message shows it; `standardStream` stands for the
// empty path.
std::string FileSubject(Platform& platform, const ByteString& path,
                        const char* standardStream);

// Runs `step`; a failure leaving it that names nothing yet names the file.
template <typename Step>
decltype(auto) NamingFile(Platform& platform, const ByteString& path,
                          const char* standardStream, Step&& step) {
  try {
    return step();
  } catch (Exception& failure) {
    if (failure.Subject().empty())
      failure.SetSubject(FileSubject(platform, path, standardStream));
    throw;
  }
}

}  // namespace refkanji
