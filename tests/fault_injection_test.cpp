// Whatever fails, nothing is lost: the whole cycle is run once for every
// single point of failure a small cycle reaches, in both modes, and after
// each run the source file is either as it was or complete, with the
// edit kept in a file the message names wherever it is not complete.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "messages/texts.h"
#include "shell/main_form.h"
#include "tests/fake_platform.h"
#include "tests/kernel_tiers.h"
#include "tests/test_repertoire.h"

namespace refkanji {
namespace {

using testing::FakePlatform;
using testing::Operation;

constexpr char kSource[] = "src.txt";
constexpr char kOriginal[] = "a&#x3042;\nb&#233;c\n";
constexpr char kEdit[] = "\xEF\xBB\xBF" "edited \xE3\x81\x82\r\nsecond\r\n";

const char* Name(Operation operation) {
  switch (operation) {
    case Operation::Open: return "open";
    case Operation::Create: return "create";
    case Operation::Read: return "read";
    case Operation::Write: return "write";
    case Operation::Close: return "close";
    case Operation::Delete: return "delete";
    case Operation::Start: return "start";
    case Operation::Wait: return "wait";
  }
  return "?";
}

struct Mode {
  const char* name;
  std::vector<ByteString> arguments;
  std::string expected;  // the source file after a completed cycle
  bool inPlace = false;  // the source is written in place (a hard-linked file)
};

class FaultInjectionTest : public ::testing::Test {
 protected:
  void Prepare(FakePlatform& platform, const Mode& mode) {
    platform.arguments = mode.arguments;
    platform.arguments.push_back(kSource);
    platform.files = {{kSource, kOriginal}};
    if (mode.inPlace) platform.inPlace = {kSource};
    platform.readChunk = 4;
    platform.editor = [&platform, this](const ByteString& path) {
      editorRan_ = true;
      platform.files[path] = kEdit;
    };
    editorRan_ = false;
  }

  // Checks the promise after one run; returns a line for the table.
  std::string Check(FakePlatform& platform, int exitCode, const std::string& expected) {
    const auto it = platform.files.find(kSource);
    EXPECT_NE(it, platform.files.end());
    const std::string source = it == platform.files.end() ? "" : it->second;
    const bool unchanged = source == kOriginal;
    const bool complete = source == expected;
    // Written in place, the source may be cut short; the message then
    // names the complete copy of its old content.
    const std::string text = platform.errorBoxes.empty() ? "" : platform.errorBoxes[0];
    const std::size_t copyNamed = text.find(texts::kOriginalCopyPrefix);
    if (!unchanged && !complete) {
      EXPECT_NE(copyNamed, std::string::npos) << ::testing::PrintToString(source);
      const std::size_t start = copyNamed == std::string::npos
                                    ? text.size()
                                    : copyNamed + std::string(texts::kOriginalCopyPrefix).size();
      EXPECT_EQ(platform.files[text.substr(start, text.find('\n', start) - start)], kOriginal);
    }

    const std::size_t reports = platform.errorBoxes.size() + platform.messages.size();
    std::string kept = "-";
    if (exitCode == 0) {
      EXPECT_TRUE(complete);
      EXPECT_EQ(reports, 0u);
    } else {
      EXPECT_EQ(exitCode, 1);
      EXPECT_EQ(reports, 1u);  // one clear message, never silence
      const std::size_t named = text.find(texts::kRecoveryPrefix);
      if (named != std::string::npos) {
        kept = text.substr(named + std::string(texts::kRecoveryPrefix).size());
        EXPECT_EQ(platform.files[kept], kEdit) << "the named file must hold the whole edit";
      }
      if (!complete && editorRan_) {
        EXPECT_NE(named, std::string::npos) << "the edit must be named";
      }
      if (!editorRan_) {
        EXPECT_EQ(platform.files.size(), 1u) << "nothing of the user's to keep";
      }
    }
    std::ostringstream row;
    row << "exit " << exitCode << ", source "
        << (complete ? "complete" : unchanged ? "unchanged" : "cut short, old content named")
        << ", edit kept in " << (kept == "-" ? "-" : "named file");
    return row.str();
  }

  const SafeChars safeChars_ = testing::AsciiAndHiraganaA();
  const ConversionSetup setup_ = testing::SetupWith(safeChars_);
  bool editorRan_ = false;
};

TEST_F(FaultInjectionTest, EverySinglePointOfFailureKeepsThePromise) {
  const Mode modes[] = {
      {"UTF-8", {"-u"}, "edited \xE3\x81\x82\r\nsecond\r\n"},
      // The fake code page carries nothing above FF: あ comes back as a
      // reference.
      {"ANSI", {}, "edited &#x3042;\r\nsecond\r\n"},
      {"UTF-8 in place", {"-u"}, "edited \xE3\x81\x82\r\nsecond\r\n", true},
  };
  const Operation operations[] = {Operation::Open,  Operation::Create, Operation::Read,
                                  Operation::Write, Operation::Close,  Operation::Delete,
                                  Operation::Start, Operation::Wait};
  std::ostringstream table;
  int tried = 0;
  for (const Mode& mode : modes) {
    FakePlatform clean;
    Prepare(clean, mode);
    ASSERT_EQ(CreateMainForm(clean, setup_), 0);
    Check(clean, 0, mode.expected);
    for (Operation operation : operations) {
      for (int n = 1; n <= clean.counts[operation]; ++n) {
        SCOPED_TRACE(std::string(mode.name) + " " + Name(operation) + " #" + std::to_string(n));
        FakePlatform platform;
        Prepare(platform, mode);
        platform.failAt = {{operation, n}};
        const int exitCode = CreateMainForm(platform, setup_);
        table << "  " << mode.name << "\t" << Name(operation) << " #" << n << "\t"
              << Check(platform, exitCode, mode.expected) << "\n";
        ++tried;
      }
    }
  }
  std::cout << "Fault injection: " << tried << " single points of failure, promise held in "
            << (HasFailure() ? "NOT all" : "all") << ":\n"
            << table.str();
  EXPECT_GT(tried, 30);
}

TEST_F(FaultInjectionTest, AReadOnlySourceKeepsTheEditNamed) {
  FakePlatform platform;
  Prepare(platform, {"UTF-8", {"-u"}, ""});
  platform.readOnly = {kSource};
  EXPECT_EQ(CreateMainForm(platform, setup_), 1);
  Check(platform, 1, "");
  ASSERT_EQ(platform.errorBoxes.size(), 1u);
  EXPECT_EQ(platform.errorBoxes[0].rfind(texts::kAccessDenied + std::string(".\n"), 0), 0u);
}

}  // namespace
}  // namespace refkanji
