// How the user's file is written back: the one choice of the way, and the
// shared writers that leave a file alone when the new text is the old one.
#include "platform/write_back.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "messages/errors.h"
#include "platform/in_place_writer.h"
#include "platform/replacing_writer.h"

namespace refkanji {
namespace {

// --- the choice ---------------------------------------------------------

struct ChoiceRow {
  const char* name;
  WriteBackFacts facts;
  bool besideMade, besideKeepsAll;  // what the probes answer
  WriteBackChoice choice;
  // How many of the two probes ChooseWriteBack is expected to call; the test installs counting
  // lambdas to check it.
  int probesAsked;
};

// Lets gtest print just the row's name when a parameterized case fails.
void PrintTo(const ChoiceRow& row, std::ostream* os) { *os << row.name; }

// Sets the five flags; mountedOn and the two probes are filled in afterwards where a row needs
// them.
WriteBackFacts Facts(bool standardOutput, bool device, bool exists, bool otherNames,
                     bool keptLink) {
  WriteBackFacts facts;
  facts.standardOutput = standardOutput;
  facts.device = device;
  facts.exists = exists;
  facts.otherNames = otherNames;
  facts.keptLink = keptLink;
  return facts;
}

using enum WriteBackWay;
using enum WriteBackReason;

// Facts that decide alone need no probe: a stream for standard output or a device, Replace for a
// missing file, and in-place with a copy for other names, a kept link or a mount. Only an existing
// plain file reaches the probes. It stops after one probe when no file can be made beside it and
// otherwise asks both.
const ChoiceRow kChoices[] = {
    {"standard_output", Facts(true, false, false, false, false), true, true,
     {Stream, StandardOutput}, 0},
    {"device_or_fifo", Facts(false, true, true, false, false), true, true, {Stream, Device}, 0},
    {"new_file", Facts(false, false, false, false, false), true, true, {Replace, NewFile}, 0},
    {"hard_linked", Facts(false, false, true, true, false), true, true,
     {InPlaceWithCopy, OtherNames}, 0},
    {"link_not_followed_to_its_end", Facts(false, false, true, false, true), true, true,
     {InPlaceWithCopy, KeptLink}, 0},
    {"mounted_on", [] {
       // mountedOn is set apart because Facts takes no parameter for it.
       WriteBackFacts facts = Facts(false, false, true, false, false);
       facts.mountedOn = true;
       return facts;
     }(), true, true, {InPlaceWithCopy, MountedOn}, 0},
    {"folder_not_writable", Facts(false, false, true, false, false), false, true,
     {InPlaceWithCopy, NoFileBeside}, 1},
    {"group_shared_file_of_another_owner", Facts(false, false, true, false, false), true, false,
     {InPlaceWithCopy, CannotKeepAll}, 2},
    {"plain_file", Facts(false, false, true, false, false), true, true, {Replace, PlainFile}, 2},
};

class WriteBackChoiceTable : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(WriteBackChoiceTable, ChoosesTheWayAndSaysWhy) {
  ChoiceRow row = GetParam();
  int asked = 0;
  // The probes capture row and asked by reference, so they are valid only within this test body.
  row.facts.fileBesideMade = [&] {
    ++asked;
    return row.besideMade;
  };
  row.facts.fileBesideKeepsAll = [&] {
    ++asked;
    return row.besideKeepsAll;
  };
  EXPECT_EQ(ChooseWriteBack(row.facts), row.choice);
  EXPECT_EQ(asked, row.probesAsked) << "a probe may make a file: asked only when needed";
}

// The empty prefix and the name generator make each instance show up under its row's name.
INSTANTIATE_TEST_SUITE_P(, WriteBackChoiceTable, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the writers --------------------------------------------------------

// The old content, or a reader that fails.
class Reader : public FileHandle {
 public:
  explicit Reader(std::string content, bool fails = false)
      : content_(std::move(content)), fails_(fails) {}
  // At most 3 bytes come back per call, so the writers must compare the old text across many read
  // boundaries; a failing reader throws before giving any byte.
  std::size_t Read(char* buffer, std::size_t size) override {
    if (fails_) throw EInOutError(5);
    size = std::min({size, content_.size() - pos_, std::size_t{3}});  // small reads
    std::copy_n(content_.data() + pos_, size, buffer);
    pos_ += size;
    return size;
  }
  // Only reading matters for the old content, so writing and closing do nothing.
  void Write(const char*, std::size_t) override {}
  void Close() override {}

 private:
  std::string content_;
  std::size_t pos_ = 0;
  bool fails_;
};

// The user's file in memory, and what was done to it.
struct File {
  std::string content;
  std::vector<std::string> log;
};

// An InPlaceWriter's target.
class InPlace {
 public:
  explicit InPlace(File& file) : file_(file) {}
  std::size_t Read(char*, std::size_t) { return 0; }
  void Write(const char* data, std::size_t size) {
    file_.log.push_back("write " + std::string(data, size));
    // Overwrites size bytes starting at pos_, appending whatever runs past the current end.
    file_.content.replace(pos_, size, data, size);
    pos_ += size;
  }
  void Close() { file_.log.push_back("close"); }
  // Truncates the content and moves the write position to the cut, so later writes append from
  // there.
  void CutAt(std::uint64_t offset) {
    file_.log.push_back("cut at " + std::to_string(offset));
    file_.content.resize(offset);
    pos_ = offset;
  }
  void RemoveCopy(const ByteString&) { file_.log.push_back("copy removed"); }

 private:
  File& file_;
  std::size_t pos_ = 0;
};

// A ReplacingWriter's target: the new file beside the user's.
class Beside {
 public:
  explicit Beside(File& file) : file_(file) {}
  // Dropping the writer without Close models discarding the new file beside the user's; the user's
  // content stays untouched.
  ~Beside() {
    if (!closed_) file_.log.push_back("new file removed");
  }
  std::size_t Read(char*, std::size_t) { return 0; }
  void Write(const char* data, std::size_t size) { text_.append(data, size); }
  // Only Close puts the collected text into the user's file.
  void Close() {
    closed_ = true;
    file_.content = text_;
    file_.log.push_back("replaced");
  }

 private:
  File& file_;
  std::string text_;
  bool closed_ = false;
};

struct WriterRow {
  const char* name;
  std::string old;                  // the file's content before
  std::vector<std::string> writes;  // the new text, as it is written
  bool oldUnreadable;               // its content cannot be read
  // The expected answer of LeftAsItWas after Close.
  bool leftAsItWas;
  std::vector<std::string> inPlace;  // what the in-place writer does
};

void PrintTo(const WriterRow& row, std::ostream* os) { *os << row.name; }

// In "differs_in_the_second_write" the bytes a, b, \r, \n, c match and X is the first difference,
// at offset 5. So the file is cut at 5 and "X\r\n" written. A shorter matching start is only cut.
// An unreadable old text is cut at 0 and rewritten whole.
const WriterRow kWriters[] = {
    {"the_same_text", "ab\r\ncd\r\n", {"ab\r\n", "cd\r\n"}, false, true,
     {"close", "copy removed"}},
    {"the_same_empty_text", "", {}, false, true, {"close", "copy removed"}},
    {"differs_in_the_second_write", "ab\r\ncd\r\n", {"ab\r\n", "cX\r\n"}, false, false,
     {"cut at 5", "write X\r\n", "close", "copy removed"}},
    {"differs_at_once", "ab", {"xb"}, false, false,
     {"cut at 0", "write xb", "close", "copy removed"}},
    {"a_start_of_the_old_text", "ab\r\ncd\r\n", {"ab\r\n"}, false, false,
     {"cut at 4", "close", "copy removed"}},
    {"the_old_text_and_more", "ab", {"ab", "c"}, false, false,
     {"cut at 2", "write c", "close", "copy removed"}},
    {"an_old_text_that_cannot_be_read", "ab", {"ab"}, true, false,
     {"cut at 0", "write ab", "close", "copy removed"}},
};

class WriterTable : public ::testing::TestWithParam<WriterRow> {};

// Whatever the row, once the writer is destroyed the content must equal all the writes joined;
// only the log shows how much was rewritten.
TEST_P(WriterTable, InPlaceWritesOnlyFromTheFirstDifference) {
  const WriterRow& row = GetParam();
  File file{row.old, {}};
  {
    InPlaceWriter<InPlace> writer({InPlaceWithCopy, OtherNames}, "copy",
                                  std::make_unique<Reader>(row.old, row.oldUnreadable), file);
    for (const std::string& bytes : row.writes) writer.Write(bytes.data(), bytes.size());
    writer.Close();
    EXPECT_EQ(writer.LeftAsItWas(), row.leftAsItWas);
  }
  std::string text;
  for (const std::string& bytes : row.writes) text += bytes;
  EXPECT_EQ(file.content, text);
  EXPECT_EQ(file.log, row.inPlace);
}

// The log holds one entry: the new file is dropped unclosed when the text matched and replaces the
// user's file otherwise.
TEST_P(WriterTable, ReplacingLeavesTheSameTextAlone) {
  const WriterRow& row = GetParam();
  File file{row.old, {}};
  {
    ReplacingWriter<Beside> writer({Replace, PlainFile},
                                   std::make_unique<Reader>(row.old, row.oldUnreadable), file);
    for (const std::string& bytes : row.writes) writer.Write(bytes.data(), bytes.size());
    writer.Close();
    EXPECT_EQ(writer.LeftAsItWas(), row.leftAsItWas);
  }
  EXPECT_EQ(file.log, std::vector<std::string>{row.leftAsItWas ? "new file removed" : "replaced"});
}

INSTANTIATE_TEST_SUITE_P(, WriterTable, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriterTest, ANewFileIsMadeEvenForAnEmptyText) {
  File file{"", {}};
  // With no old file there is no reader, and even an empty text is written out rather than left
  // alone.
  ReplacingWriter<Beside> writer({Replace, NewFile}, nullptr, file);
  writer.Close();
  EXPECT_FALSE(writer.LeftAsItWas());
  EXPECT_EQ(file.log, std::vector<std::string>{"replaced"});
}

// The written bytes still match the old text, so nothing has been cut yet; dropping the writer
// leaves the file as it was and removes the copy.
TEST(WriterTest, AFailureBeforeTheFirstDifferenceLeavesTheFileAndTheCopyGoes) {
  File file{"ab\r\ncd\r\n", {}};
  {
    InPlaceWriter<InPlace> writer({InPlaceWithCopy, OtherNames}, "copy",
                                  std::make_unique<Reader>(file.content), file);
    writer.Write("ab\r\n", 4);
    // ... and the handle is dropped unclosed, as after a failure.
  }
  EXPECT_EQ(file.content, "ab\r\ncd\r\n");
  EXPECT_EQ(file.log, std::vector<std::string>{"copy removed"});
}

// "aX" differs at offset 1, so the file is already cut and X written. Dropping the writer unclosed
// keeps the copy, and OriginalCopy still names it.
TEST(WriterTest, AFailureAfterTheCutKeepsTheCopy) {
  File file{"ab\r\ncd\r\n", {}};
  {
    InPlaceWriter<InPlace> writer({InPlaceWithCopy, OtherNames}, "copy",
                                  std::make_unique<Reader>(file.content), file);
    writer.Write("aX", 2);
    EXPECT_EQ(writer.OriginalCopy(), "copy");
  }
  EXPECT_EQ(file.log, (std::vector<std::string>{"cut at 1", "write X"}));
}

}  // namespace
}  // namespace refkanji
