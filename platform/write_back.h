// How the user's file is written back, and why: the one place that
// chooses, for every system. Each system's write-back opener learns the
// facts about the file its own way and opens it the way this chooses.
//
// The rules, first that applies:
// 1. No file is named (filtering): the standard output, a stream.
// 2. A character device or FIFO: a stream too. It has no content to keep
//    and must stay what it is, never be replaced by a regular file.
// 3. No file is there (yet): made whole, as a new file beside it that
//    takes the name once it is on disk.
// 4. The file has other names (hard links): in place, so that every name
//    sees the new text.
// 5. A link the system cannot follow to its end (a dangling chain; a
//    Windows reparse point): in place, so that the link stays a link.
// 6. Another file is mounted on it (a bind mount): its name cannot be
//    taken by another file, so in place.
// 7. No file can be made beside it (a folder the user may not write to):
//    in place.
// 8. The file made beside it cannot have everything the old one has
//    (owner, group, mode, ACL: a group-shared file of another owner): in
//    place.
// 9. Anything else: replaced whole, so that a failure part-way (a full
//    disk) leaves the old file as it was.
//
// In place, a complete copy of the old content is made in the temp folder
// first and kept until the new text is on disk. Either way the new text
// is compared with the old one as it is written: where they are the same
// byte for byte, the file is left alone.
#pragma once

#include <functional>

namespace refkanji {

enum class WriteBackWay {
  Replace,          // a new file beside it takes its place at Close
  InPlaceWithCopy,  // rewritten in place, the old content copied first
  Stream,           // written as it comes (the standard output, a device)
};

// Why, one per rule above.
enum class WriteBackReason {
  StandardOutput,
  Device,
  NewFile,
  OtherNames,
  KeptLink,
  MountedOn,
  NoFileBeside,
  CannotKeepAll,
  PlainFile,
};

struct WriteBackChoice {
  WriteBackWay way;
  WriteBackReason reason;
  bool operator==(const WriteBackChoice&) const = default;
};

// What a system knows of the file. The last two are asked only when the
// rules before them leave replacing open, in this order; each may make
// the new file it asks about (and removes it again when answering no).
struct WriteBackFacts {
  bool standardOutput = false;
  bool device = false;  // a character device or FIFO
  bool exists = true;
  bool otherNames = false;
  bool keptLink = false;
  bool mountedOn = false;
  std::function<bool()> fileBesideMade = [] { return true; };
  std::function<bool()> fileBesideKeepsAll = [] { return true; };
};

WriteBackChoice ChooseWriteBack(const WriteBackFacts& facts);

}  // namespace refkanji
