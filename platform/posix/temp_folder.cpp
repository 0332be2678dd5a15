#include "platform/posix/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "messages/errors.h"
#include "messages/texts.h"
#include "platform/posix/display_text.h"

namespace refkanji::posix {

namespace {

// The editor's command line holds at most 511 bytes: the editor (one
// byte at least), a blank, the work file's path in quotes. The path adds
// "/refkanji", 17 digits and ".txt" to the folder.
constexpr std::size_t kCommandLineLimit = 511;
constexpr std::size_t kLongestFolder = kCommandLineLimit - 1 - 1 - 2 - 30;

[[noreturn]] void Refuse(const char* message, const ByteString& folder) {
  Exception failure(message);
  failure.SetSubject(EscapeControls(folder));
  throw failure;
}

}  // namespace

void CheckTempFolder(const ByteString& folder) {
  if (folder.size() > kLongestFolder) Refuse(texts::kTempFolderTooLong, folder);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOTDIR) Refuse(texts::kTempFolderNotAFolder, folder);
    if (errno == EACCES) Refuse(texts::kTempFolderNotWritable, folder);
    Refuse(texts::kTempFolderMissing, folder);
  }
  if (!S_ISDIR(st.st_mode)) Refuse(texts::kTempFolderNotAFolder, folder);
  // Without the sticky bit anyone who may write the folder may also
  // remove the work file and put a file of their own under its name.
  // (Group write is left alone: on Debian a user's group is their own.)
  if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
    Refuse(texts::kTempFolderOpenToOthers, folder);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) Refuse(texts::kTempFolderNotWritable, folder);
}

}  // namespace refkanji::posix
