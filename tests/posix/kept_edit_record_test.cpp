// The record of a kept edit: where it lives, its name and its text.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/kept_edit_record.h"
#include "shell/kept_edit.h"

namespace refkanji {
namespace {

TEST(KeptEditRecordTest, LivesWhereXdgSays) {
  struct {
    const char* stateHome;
    const char* home;
    const char* folder;
  } const cases[] = {
      {"/s", "/h", "/s/refkanji"},
      {"", "/h", "/h/.local/state/refkanji"},
      {"relative/state", "/h", "/h/.local/state/refkanji"},  // ignored, as XDG says
      {"", "", ""},
      {"/s", "", "/s/refkanji"},
  };
  // An absolute stateHome gets "/refkanji" appended. An empty or relative one falls back to home
  // plus "/.local/state/refkanji", and with neither usable the result is empty.
  for (const auto& c : cases)
    EXPECT_EQ(posix::KeptEditFolder(c.stateHome, c.home), c.folder)
        << c.stateHome << " | " << c.home;
}

TEST(KeptEditRecordTest, IsNamedByItsSourceInSafeCharacters) {
  const ByteString a = posix::KeptEditFileName("/home/u/a.txt");
  // The name depends only on the path: the same path gives the same name and another path a
  // different one.
  EXPECT_EQ(a, posix::KeptEditFileName("/home/u/a.txt"));
  EXPECT_NE(a, posix::KeptEditFileName("/home/u/b.txt"));
  const ByteString odd = posix::KeptEditFileName("/x/\n/../\xFF");
  // Only the letters of "kept-" and lowercase hex digits may appear, even for a path holding a
  // line break, "..", and byte 0xFF.
  EXPECT_EQ(odd.find_first_not_of("kept-0123456789abcdef"), ByteString::npos) << odd;
}

TEST(KeptEditRecordTest, ReadsBackWhatItWrote) {
  // These paths carry a space, percent signs, a line break, a literal "%0A" and high bytes, so the
  // round trip exercises the escaping of each.
  const ByteString paths[] = {"/home/u/notes.txt", "/tmp/a b/100%\n%0A.txt", "/x/\x82\xA0\xFF"};
  for (const ByteString& path : paths) {
    const posix::KeptEditRecord record{path, path + ".work", 1797424406};
    const std::string text = posix::FormatKeptEdit(record);
    const auto back = posix::ParseKeptEdit(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(back->source, record.source);
    EXPECT_EQ(back->workFile, record.workFile);
    EXPECT_EQ(back->keptAt, record.keptAt);
  }
}

TEST(KeptEditRecordTest, RefusesWhatIsNotAWholeRecord) {
  const std::string good = posix::FormatKeptEdit({"/a", "/tmp/w", 5});
  ASSERT_TRUE(posix::ParseKeptEdit(good).has_value());
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() - 1)},
      {"something after it", good + "more\n"},
      {"another header", "refkanji kept edit 2" + good.substr(good.find('\n'))},
      {"a bad escape", "refkanji kept edit 1\nsource /a%41\nwork /tmp/w\ntime 5\n"},
      {"no source", "refkanji kept edit 1\nsource \nwork /tmp/w\ntime 5\n"},
      {"a time that is no number", "refkanji kept edit 1\nsource /a\nwork /tmp/w\ntime 5s\n"},
      {"fields out of order", "refkanji kept edit 1\nwork /tmp/w\nsource /a\ntime 5\n"},
  };
  // Each case differs from a whole record in one way, such as length, header, field order, an
  // escape of a plain letter, an empty source or a time with a suffix. ParseKeptEdit must refuse
  // every one of them.
  for (const auto& c : cases) EXPECT_FALSE(posix::ParseKeptEdit(c.text).has_value()) << c.name;
}

TEST(KeptEditRecordTest, ShowsItsTimeToTheMinute) {
  // Seconds and the last field are dropped, not rounded: 03:04:59 still shows as 03:04. Month,
  // day, hour and minute are padded to two digits.
  EXPECT_EQ(KeptEditTime(LocalTime{2026, 1, 2, 3, 4, 59, 999}), "2026-01-02 03:04");
  EXPECT_EQ(KeptEditTime(LocalTime{2026, 12, 16, 23, 59}), "2026-12-16 23:59");
}

}  // namespace
}  // namespace refkanji
