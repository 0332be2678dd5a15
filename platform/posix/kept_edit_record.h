// The record of an edit kept after a failed cycle, one small file per
// source in $XDG_STATE_HOME/refkanji (~/.local/state/refkanji), so that
// the next run on the source can point it out and take it back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace refkanji::posix {

struct KeptEditRecord {
  ByteString source;    // the source's canonical absolute path
  ByteString workFile;  // the kept work file's absolute path
  long long keptAt = 0;  // seconds since the epoch
};

// The folder of the records: `stateHome` when it is an absolute path (the
// XDG rule: a relative one is ignored), else `home`/.local/state; then
// refkanji. Empty when there is neither.
ByteString KeptEditFolder(const ByteString& stateHome, const ByteString& home);

// The record's file name for a source's canonical path: a hash of it, so
// that any path gives a short name of safe characters.
ByteString KeptEditFileName(const ByteString& source);

// The record's text and back; nothing for a text that is not a whole
// record.
std::string FormatKeptEdit(const KeptEditRecord& record);
std::optional<KeptEditRecord> ParseKeptEdit(std::string_view text);

// `path` as an absolute path, links resolved where it exists.
ByteString CanonicalPath(const ByteString& path);
// `path` as an absolute path, from the current folder when relative.
ByteString AbsolutePath(const ByteString& path);

// The records in `folder`, keyed by the source's canonical path. Writing
// creates the folders (mode 0700) and replaces the record in one rename,
// its file mode 0600. Failures are not reported: a record is a help, and
// the edit's file is named on standard error all the same.
void RememberKeptEdit(const ByteString& folder, const KeptEditRecord& record);
std::optional<KeptEditRecord> FindKeptEdit(const ByteString& folder, const ByteString& source);
void ForgetKeptEdit(const ByteString& folder, const ByteString& source);

}  // namespace refkanji::posix
