/*
 * Checks how a work file's name is built. FormatStamp writes a LocalTime as a fixed 17-digit stamp
 * of year, month, day, hour, minute, second and millisecond. BuildWorkFileName joins folder,
 * separator and "refkanji" + stamp + ".txt", and AddMillisecond steps the time forward.
 * ReserveWorkFile ties these together against a FakePlatform, so each call yields a fresh name.
 */
#include "shell/work_file_name.h"

#include <gtest/gtest.h>

#include "tests/fake_platform.h"

namespace refkanji {
namespace {

// Each field is zero-padded to a fixed width, four digits for the year and three for milliseconds,
// so year 33 becomes "0033" and 7 ms becomes "007".
TEST(WorkFileNameTest, FormatsTheStampFieldByField) {
  struct {
    LocalTime time;
    std::string stamp;
  } const cases[] = {
      {{2008, 3, 2, 9, 5, 3, 7}, "20080302090503007"},
      {{2024, 1, 1, 0, 0, 0, 0}, "20240101000000000"},
      {{1999, 12, 31, 23, 59, 59, 999}, "19991231235959999"},
      {{9999, 12, 31, 23, 59, 59, 999}, "99991231235959999"},
      {{33, 1, 1, 0, 0, 0, 0}, "00330101000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatStamp(c.time), c.stamp);
}

// The folder is used as given: a trailing separator is not collapsed, so "C:\\TEMP\\" gives a
// doubled backslash, and an empty folder leaves the name starting with the separator.
TEST(WorkFileNameTest, JoinsThePiecesUnchanged) {
  EXPECT_EQ(BuildWorkFileName("C:\\TEMP", '\\', "20080302090503007"),
            "C:\\TEMP\\refkanji20080302090503007.txt");
  EXPECT_EQ(BuildWorkFileName("C:\\TEMP\\", '\\', "20080302090503007"),
            "C:\\TEMP\\\\refkanji20080302090503007.txt");
  EXPECT_EQ(BuildWorkFileName("", '\\', "20080302090503007"),
            "\\refkanji20080302090503007.txt");
}

// Carries ripple through every field, leap years included: 2008 and 2000 reach February 29, 2007
// goes straight to March 1, and December 31 rolls into the next year.
TEST(WorkFileNameTest, AddsAMillisecondAcrossEveryField) {
  struct {
    LocalTime before;
    std::string after;
  } const cases[] = {
      {{2008, 3, 2, 9, 5, 3, 7}, "20080302090503008"},
      {{2008, 3, 2, 9, 5, 3, 999}, "20080302090504000"},
      {{2008, 2, 28, 23, 59, 59, 999}, "20080229000000000"},
      {{2007, 2, 28, 23, 59, 59, 999}, "20070301000000000"},
      {{2000, 2, 29, 23, 59, 59, 999}, "20000301000000000"},
      {{2008, 4, 30, 23, 59, 59, 999}, "20080501000000000"},
      {{2008, 12, 31, 23, 59, 59, 999}, "20090101000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatStamp(AddMillisecond(c.before)), c.after);
}

// The first call yields the .007 name and each later call lands one millisecond on; the final
// count shows each reservation left its own file in the fake.
TEST(WorkFileNameTest, ReservesTheNameAndMovesOnWhenItIsTaken) {
  testing::FakePlatform platform;
  EXPECT_EQ(ReserveWorkFile(platform), "/tmp/refkanji20080302090503007.txt");
  EXPECT_EQ(ReserveWorkFile(platform), "/tmp/refkanji20080302090503008.txt");
  EXPECT_EQ(ReserveWorkFile(platform), "/tmp/refkanji20080302090503009.txt");
  EXPECT_EQ(platform.files.size(), 3u);
}

}  // namespace
}  // namespace refkanji
