// What a file has besides its content: owner, group, mode bits, the
// extended attributes, which also carry its ACL (system.posix_acl_access)
// and its file capabilities, and the inode flags chattr sets.
#pragma once

#include <sys/stat.h>

namespace refkanji::posix {

// Gives the file `to` the owner, group, mode, extended attributes and
// inode flags of the file `from`, whose status is `original`, and removes attributes
// `from` does not have. True when `to` then has them all; false when
// anything could not be given (another owner, a group the user is not
// in, an attribute the user may not set), and `to` is then partly done.
bool CopyMetadata(int from, int to, const struct stat& original);

}  // namespace refkanji::posix
