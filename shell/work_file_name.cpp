/*
 * Reserves a work file in the temp directory under a name stamped with the local time.
 * ReserveWorkFile formats the stamp, builds the name, and asks the platform to create the file
 * exclusively inside NamingFile; a taken name moves the stamp on one millisecond with
 * AddMillisecond.
 */
#include "shell/work_file_name.h"

#include <cstdio>

#include "messages/errors.h"
#include "messages/file_subject.h"

namespace refkanji {

namespace {

constexpr int kMaxAttempts = 1000;
constexpr unsigned long kErrorFileExists = 80;

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Only February depends on the year; the table gives every other month.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[(month - 1) % 12];
}

}  // namespace

std::string FormatStamp(const LocalTime& t) {
  char text[64];
  // With fields in range the text is 17 digits, e.g. 2024-03-05 09:07:02.045 gives
  // "20240305090702045".
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", t.year, t.month,
                t.day, t.hour, t.minute, t.second, t.millisecond);
  return text;
}

ByteString BuildWorkFileName(const ByteString& directory, char separator,
                             const std::string& stamp) {
  return directory + separator + "refkanji" + stamp + ".txt";
}

LocalTime AddMillisecond(LocalTime t) {
  if (++t.millisecond < 1000) return t;
  t.millisecond = 0;
  if (++t.second < 60) return t;
  t.second = 0;
  if (++t.minute < 60) return t;
  t.minute = 0;
  if (++t.hour < 24) return t;
  t.hour = 0;
  // Each field carries into the next, so 31 December 23:59:59.999 becomes 1 January of the next
  // year, 00:00:00.000.
  if (++t.day <= DaysInMonth(t.year, t.month)) return t;
  t.day = 1;
  if (++t.month <= 12) return t;
  t.month = 1;
  ++t.year;
  return t;
}

ByteString ReserveWorkFile(Platform& platform) {
  const ByteString directory = platform.TempDirectory();
  const char separator = platform.PathSeparator();
  LocalTime time = platform.Now();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    ByteString name = BuildWorkFileName(directory, separator, FormatStamp(time));
    if (NamingFile(platform, name, "", [&] { return platform.CreateExclusive(name); }))
      return name;
    time = AddMillisecond(time);
  }
  // Reached only after 1000 consecutive stamps were all taken.
  throw EInOutError(kErrorFileExists);
}

}  // namespace refkanji
