/*
 * Applies the write-back rules in their fixed order and returns the first that matches, together
 * with its reason, so a file is replaced only when every check before it has passed.
 */
#include "platform/write_back.h"

namespace refkanji {

WriteBackChoice ChooseWriteBack(const WriteBackFacts& facts) {
  using enum WriteBackWay;
  using enum WriteBackReason;
  if (facts.standardOutput) return {Stream, StandardOutput};
  if (facts.device) return {Stream, Device};
  if (!facts.exists) return {Replace, NewFile};
  if (facts.otherNames) return {InPlaceWithCopy, OtherNames};
  if (facts.keptLink) return {InPlaceWithCopy, KeptLink};
  if (facts.mountedOn) return {InPlaceWithCopy, MountedOn};
  // The two file-beside questions are asked only here, after the flags, so the file beside is made
  // only for an existing file that no earlier rule kept in place.
  if (!facts.fileBesideMade()) return {InPlaceWithCopy, NoFileBeside};
  if (!facts.fileBesideKeepsAll()) return {InPlaceWithCopy, CannotKeepAll};
  return {Replace, PlainFile};
}

}  // namespace refkanji
