// The Windows platform against the real system (Wine's here): code page
// 932 conversions, files and their sharing, the profile file in the
// Windows directory, the environment and the editor process.
#include "platform/win32/win32_platform.h"

#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "codec/cp932_table.h"
#include "messages/errors.h"
#include "messages/texts.h"
#include "shell/command_line.h"
#include "platform/win32/handle_file.h"
#include "platform/win32/wide_path.h"
#include "tests/win32/test_files.h"

namespace refkanji::win32 {
namespace {

using testing::Hex;
using testing::TempFolder;

const std::string kEditor = testing::WindowsPath(REFKANJI_TEST_EDITOR);

class Win32PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's home; Wine takes the code page from LC_ALL=ja_JP.UTF-8.
    ASSERT_EQ(GetACP(), 932u) << "the tests need the ANSI code page 932";
  }

  // The error code of the EInOutError that `action` throws; 0 for none.
  template <typename Action>
  static unsigned long ErrorOf(Action action) {
    try {
      action();
    } catch (const EInOutError& error) {
      return error.Code();
    }
    return 0;
  }

  Win32Platform platform{texts::kTitle};
  TempFolder folder;
};

// The temp folder of the program for one test.
class ScopedTemp {
 public:
  explicit ScopedTemp(const std::string& path) {
    savedLength_ = GetEnvironmentVariableA("TEMP", saved_, sizeof saved_);
    SetEnvironmentVariableA("TEMP", path.c_str());
  }
  ~ScopedTemp() { SetEnvironmentVariableA("TEMP", savedLength_ > 0 ? saved_ : nullptr); }

 private:
  char saved_[MAX_PATH + 1] = {};
  DWORD savedLength_ = 0;
};

TEST_F(Win32PlatformTest, StepsOverWholeCharactersOfTheCodePage) {
  struct {
    std::string line;
    std::size_t pos, next;
  } const cases[] = {
      {"a", 0, 1},
      {"\x82\xA0" "b", 0, 2},  // あ
      {"\x83\x5C", 0, 2},      // ソ: its trail byte is a backslash
      {"\x95\x5C\x82\xA0", 2, 4},
      {"\xB1", 0, 1},          // half-width katakana: one byte
      {"a\x82", 1, 2},         // a lead byte at the end stands alone
  };
  for (const auto& c : cases)
    EXPECT_EQ(NextAnsiCharacter(c.line, c.pos), c.next) << Hex(c.line) << " at " << c.pos;
}

TEST_F(Win32PlatformTest, SplitsTheSystemCommandLine) {
  // A quote never follows a lead byte as its trail byte in code page 932,
  // but a backslash does; neither may end an argument or a quoted run.
  const auto args = SplitCommandLine("p \"C:\\\x83\x5C\\a b.txt\" -u", &NextAnsiCharacter);
  EXPECT_EQ(args, (std::vector<ByteString>{"p", "C:\\\x83\x5C\\a b.txt", "-u"}));
  const auto given = std::get<CommandLineText>(platform.Arguments());
  EXPECT_EQ(given.text, GetCommandLineA());
}

TEST_F(Win32PlatformTest, ConvertsFromCodePage932) {
  struct {
    std::string bytes;
    std::u16string text;
  } const cases[] = {
      {"", u""},
      {"\x82\xA0", u"\u3042"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\x81\x60", u"\uFF5E"},  // the wave dash cell reads as the fullwidth tilde
      {"\x81\x5F", u"\uFF3C"},
      {"\xB1\xDF", u"\uFF71\uFF9F"},
      {"\x87\x40", u"\u2460"},
      {"\x5C\x7E", u"\\~"},
  };
  for (const auto& c : cases) {
    std::u16string out = u"junk";
    EXPECT_TRUE(platform.AnsiToUtf16(c.bytes, out)) << Hex(c.bytes);
    EXPECT_EQ(out, c.text) << Hex(c.bytes);
  }
}

TEST_F(Win32PlatformTest, RefusesBytesTheCodePageDoesNotDefine) {
  for (const std::string bytes : {"\x85\x40", "a\x82", "\x82\x20", "\x81\xAD"}) {
    std::u16string out;
    EXPECT_FALSE(platform.AnsiToUtf16(bytes, out)) << Hex(bytes);
  }
}

TEST_F(Win32PlatformTest, ConvertsToCodePage932WithoutLookAlikes) {
  struct {
    std::u16string text;
    bool exact;
    std::string bytes;
  } const cases[] = {
      {u"", true, ""},
      {u"\u3042\u3044", true, "\x82\xA0\x82\xA2"},
      {std::u16string(u"a\0b", 3), true, std::string("a\0b", 3)},
      {u"\uFF5E", true, "\x81\x60"},
      {u"\uFF71", true, "\xB1"},
      // Members of the repertoire that the code page lacks: no best fit
      // (5C for the yen sign, 81 60 for the wave dash) may stand in.
      {u"\u00A5", false, ""},
      {u"\u301C", false, ""},
      {u"\u2212", false, ""},
      {u"a\u00E9", false, ""},
      {u"\xD800", false, ""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(platform.Utf16ToAnsi(c.text, out), c.exact) << Hex(std::string(
        reinterpret_cast<const char*>(c.text.data()), c.text.size() * 2));
    if (c.exact) {
      EXPECT_EQ(Hex(out), Hex(c.bytes));
    }
  }
}

// The program's own table of code page 932, which the cycle converts
// with in place of these calls, against the system's, every byte, every
// pair and every code unit. One difference, by name: asked to refuse
// undefined bytes (MB_ERR_INVALID_CHARS, as the program asks for other
// code pages), the system also refuses a single byte that it reads as a
// private-use character, so A0 and FD..FF, which it reads as
// U+F8F0..U+F8F3 when not asked. The table reads them so, as the system
// does without the flag (80, U+0080, it reads either way).
const unsigned char kRefusedAsPrivateUse[] = {0xA0, 0xFD, 0xFE, 0xFF};

TEST_F(Win32PlatformTest, ReadsEveryByteAndPairAsTheTableDoes) {
  EXPECT_TRUE(platform.AnsiIsCodePage932());
  std::size_t defined = 0;
  for (unsigned first = 0; first < 0x100; ++first) {
    const auto lead = static_cast<unsigned char>(first);
    for (unsigned second = 0; second < (cp932::IsLeadByte(lead) ? 0x100u : 1u); ++second) {
      const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
      const int size = cp932::IsLeadByte(lead) ? 2 : 1;
      const std::string hex = Hex(std::string(bytes, size));
      unsigned table = 0;  // none
      if (size == 1)
        table = cp932::kByteUnits[lead];
      else if (second >= cp932::kFirstTrail)
        table = cp932::kPairUnits[cp932::LeadRow(lead)][second - cp932::kFirstTrail];
      const bool tableReads = size == 1 || table != 0;
      defined += tableReads;
      wchar_t strict[4], loose[4];
      const int strictLength =
          MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, size, strict, 4);
      const int looseLength = MultiByteToWideChar(932, 0, bytes, size, loose, 4);
      const bool named = size == 1 && std::count(std::begin(kRefusedAsPrivateUse),
                                                  std::end(kRefusedAsPrivateUse), lead) != 0;
      if (named) {
        EXPECT_EQ(strictLength, 0) << hex << ": the system reads it now";
        ASSERT_EQ(looseLength, 1) << hex;
        EXPECT_EQ(static_cast<unsigned>(loose[0]), table) << hex;
        continue;
      }
      ASSERT_EQ(strictLength != 0, tableReads) << hex;
      if (strictLength != 0) {
        ASSERT_EQ(strictLength, 1) << hex;
        EXPECT_EQ(static_cast<unsigned>(strict[0]), table) << hex;
      }
    }
  }
  EXPECT_EQ(defined, 196u + 9604u);
}

TEST_F(Win32PlatformTest, WritesEveryCodeUnitAsTheTableDoes) {
  for (unsigned u = 0; u < 0x10000; ++u) {
    const wchar_t unit = static_cast<wchar_t>(u);
    char bytes[4];
    BOOL usedDefault = FALSE;
    const int length =
        WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &unit, 1, bytes, 4, nullptr, &usedDefault);
    ASSERT_GT(length, 0) << std::hex << u;
    const unsigned table = u < 0x80 ? u : cp932::kUnitBytes[u];
    const bool tableCarries = u < 0x80 || table != 0;
    ASSERT_EQ(!usedDefault, tableCarries) << std::hex << u;
    if (tableCarries) {
      const std::string expected = table > 0xFF ? std::string{static_cast<char>(table >> 8),
                                                              static_cast<char>(table)}
                                                : std::string(1, static_cast<char>(table));
      EXPECT_EQ(Hex(std::string(bytes, length)), Hex(expected)) << std::hex << u;
    }
  }
}

TEST_F(Win32PlatformTest, ShowsAnsiPathsAsUtf8) {
  EXPECT_EQ(platform.DisplayPath("C:\\\x83\x5C\\\x82\xA0.txt"),
            "C:\\\xE3\x82\xBD\\\xE3\x81\x82.txt");
  EXPECT_EQ(platform.DisplayPath(""), "");
}

TEST_F(Win32PlatformTest, CarriesWideNamesAsCodePageBytesWithEscapes) {
  struct {
    std::wstring text;
    std::string bytes;
  } const cases[] = {
      {L"", ""},
      {L"C:\\My Files\\a.txt -u", "C:\\My Files\\a.txt -u"},
      {L"\u30BD\u3042", "\x83\x5C\x82\xA0"},  // ソあ: as the code page has them
      {L"\u68EE\u9DD7\u5916", "\x90\x58<9DD7>\x8A\x4F"},  // 森鷗外: 鷗 is not in it
      {L"\U00020BB7", "<D842><DFB7>"},  // 𠮷: both halves of the pair
      {L"\xDC00", "<DC00>"},            // a lone surrogate, which a name may hold
      // No look-alike: the yen sign is no backslash (5C) in a path.
      {L"a\u00A5b", "a<00A5>b"},
      {L"<9DD7>", "<003C>9DD7>"},  // '<' itself, so that nothing reads as an escape
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(PathBytesFromWide(c.text)), Hex(c.bytes)) << testing::Utf8(c.text);
    EXPECT_EQ(WideFromPathBytes(c.bytes), c.text) << Hex(c.bytes);
  }
  // A '<' that opens no escape is taken as it stands.
  for (const std::string bytes : {"a<b>", "<9dd7>", "<9DD>", "<9DD7", "<<00A5>"}) {
    std::wstring expected;
    for (unsigned char byte : bytes) expected += static_cast<wchar_t>(byte);
    if (bytes == "<<00A5>") expected = L"<\u00A5";
    EXPECT_EQ(WideFromPathBytes(bytes), expected) << bytes;
  }
}

TEST_F(Win32PlatformTest, ReachesNamesTheCodePageLacks) {
  const std::string temp = folder.MakeFolder("temp");
  ScopedTemp scopedTemp(temp);
  const std::wstring inside = folder.MakeFolder(L"\u9DD7 \U00020BB7");
  struct {
    const char* name;
    std::wstring path;
    bool secondName;  // so that it is written in place
  } const cases[] = {
      {"outside the code page", folder / L"\u68EE\u9DD7\u5916.txt", false},
      {"beyond the plane, in such a folder", inside + L"\\\U00020BB7.txt", false},
      {"written in place", inside + L"\\\u9DD7.txt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteString path = PathBytesFromWide(c.path);
    testing::WriteBytes(c.path, "old");
    if (c.secondName) {
      ASSERT_TRUE(CreateHardLinkW((c.path + L"-link").c_str(), c.path.c_str(), nullptr));
    }
    EXPECT_EQ(platform.DisplayPath(path), testing::Utf8(c.path));
    char buffer[8] = {};
    EXPECT_EQ(platform.OpenRead(path)->Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer), "old");
    const FileIdentity before = platform.Identify(path);
    EXPECT_TRUE(before.exists);
    EXPECT_EQ(before.size, 3u);
    EXPECT_NO_THROW(platform.CheckWritable(path));
    auto out = platform.OpenWriteBack(path);
    EXPECT_EQ(out->Choice().way == WriteBackWay::Replace, !c.secondName);
    out->Write("new", 3);
    out->Close();
    EXPECT_EQ(testing::ReadBytes(c.path), "new");
    EXPECT_NE(platform.Identify(path), before);
    if (c.secondName) {
      EXPECT_EQ(testing::ReadBytes(c.path + L"-link"), "new");
    }
  }
  EXPECT_EQ(testing::ListNamesUtf8(inside),
            "\xE9\xB7\x97.txt \xE9\xB7\x97.txt-link \xF0\xA0\xAE\xB7.txt")
      << "left behind";
  EXPECT_EQ(testing::ListNames(temp, ""), "") << "the copy goes once the write is done";
  // Folders, and files that are read-only, are refused by these names too.
  EXPECT_EQ(ErrorOf([&] { platform.OpenRead(PathBytesFromWide(inside)); }), 5u);
  SetFileAttributesW(cases[0].path.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ErrorOf([&] { platform.CheckWritable(PathBytesFromWide(cases[0].path)); }), 5u);
  SetFileAttributesW(cases[0].path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32PlatformTest, RefusesWhatIsNotAFileOnADiskAsAFolderIsRefused) {
  // A pipe is reached by a name, and is no file either.
  const HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\refkanji-test", PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  // Devices: some cannot even be opened here (con), others would be read
  // for ever (com1).
  for (const char* name : {"aux.txt", "com1", "con", "nul", "NUL", "lpt1", "prn", "\\\\.\\nul",
                           "\\\\.\\pipe\\refkanji-test"}) {
    EXPECT_EQ(ErrorOf([&] { platform.OpenRead(name); }), 5u) << name;
  }
  CloseHandle(pipe);
}

TEST_F(Win32PlatformTest, WritesAndReadsBackInLargeBlocks) {
  std::string bytes;
  for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) bytes += static_cast<char>(i * 7 + i / 251);
  const std::string path = folder / "big.bin";
  auto out = platform.OpenWriteBack(path);
  out->Write(bytes.data(), 100);
  out->Write(bytes.data() + 100, bytes.size() - 100);
  out->Close();
  auto in = platform.OpenRead(path);
  std::string back(bytes.size() + 10, '\0');
  std::size_t total = 0, got;
  while ((got = in->Read(back.data() + total, back.size() - total)) > 0) total += got;
  in->Close();
  back.resize(total);
  EXPECT_TRUE(back == bytes);
  // A second Create cuts the file to nothing.
  platform.CreateWorkFile(path)->Close();
  EXPECT_EQ(testing::ReadBytes(path), "");
}

TEST_F(Win32PlatformTest, ReportsTheSystemErrorOfAFailedOpen) {
  const std::string missing = folder / "missing.txt";
  const std::string noFolder = folder / "no\\such.txt";
  EXPECT_EQ(ErrorOf([&] { platform.OpenRead(missing); }), 2u);
  EXPECT_EQ(ErrorOf([&] { platform.OpenRead(noFolder); }), 3u);
  EXPECT_EQ(ErrorOf([&] { platform.OpenWriteBack(noFolder); }), 3u);
  EXPECT_EQ(ErrorOf([&] { platform.CreateExclusive(noFolder); }), 3u);
  EXPECT_EQ(ErrorOf([&] { platform.OpenRead(folder.path()); }), 5u);
}

TEST_F(Win32PlatformTest, SharesReadAccessOnly) {
  // Who holds the file, with what access and sharing, and whether the
  // program's read and create then succeed (0) or meet a sharing
  // violation (32).
  struct {
    const char* holder;
    DWORD access, share;
    unsigned long read, create;
  } const cases[] = {
      {"a reader sharing reads", GENERIC_READ, FILE_SHARE_READ, 0, 32},
      {"a reader sharing everything", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, 0},
      {"a writer sharing reads", GENERIC_WRITE, FILE_SHARE_READ, 32, 32},
      {"a reader sharing nothing", GENERIC_READ, 0, 32, 32},
  };
  const std::string path = folder / "held.txt";
  for (const auto& c : cases) {
    testing::WriteBytes(path, "x");
    const HANDLE held =
        CreateFileA(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.holder;
    EXPECT_EQ(ErrorOf([&] { platform.OpenRead(path)->Close(); }), c.read) << c.holder;
    EXPECT_EQ(ErrorOf([&] { platform.OpenWriteBack(path)->Close(); }), c.create) << c.holder;
    CloseHandle(held);
  }
  // And the program's own handles. A file being read may be read again
  // but not written.
  testing::WriteBytes(path, "x");
  {
    auto reading = platform.OpenRead(path);
    EXPECT_EQ(ErrorOf([&] { platform.OpenRead(path)->Close(); }), 0u);
    EXPECT_EQ(ErrorOf([&] { platform.OpenWriteBack(path)->Close(); }), 32u);
  }
  // The user's file is written beside it: the old text can still be read.
  {
    auto writing = platform.OpenWriteBack(path);
    EXPECT_EQ(ErrorOf([&] { platform.OpenRead(path)->Close(); }), 0u);
  }
  // The work file is written in place, sharing reads only.
  {
    auto writing = platform.CreateWorkFile(path);
    EXPECT_EQ(ErrorOf([&] { platform.OpenRead(path)->Close(); }), 32u);
  }
}

TEST_F(Win32PlatformTest, ReplacesTheUsersFileOnlyWhenItIsClosed) {
  const std::string path = folder / "user.txt";
  testing::WriteBytes(path, "old");
  {
    auto out = platform.OpenWriteBack(path);
    out->Write("new", 3);
    EXPECT_EQ(testing::ReadBytes(path), "old");
    out->Close();
  }
  EXPECT_EQ(testing::ReadBytes(path), "new");
  {
    // Given up before Close, as after a failure: the old text stays.
    auto out = platform.OpenWriteBack(path);
    out->Write("newer", 5);
  }
  EXPECT_EQ(testing::ReadBytes(path), "new");
  EXPECT_EQ(testing::ListNames(folder.path(), ""), "user.txt") << "left behind";
  // A new file is simply made.
  auto out = platform.OpenWriteBack(folder / "new.txt");
  out->Write("x", 1);
  out->Close();
  EXPECT_EQ(testing::ReadBytes(folder / "new.txt"), "x");
}

TEST_F(Win32PlatformTest, ReplacesTheUsersFileByARelativeName) {
  // A double-byte name whose trail byte is a backslash: ソ.txt.
  const std::string name = "\x83\x5C.txt";
  testing::WriteBytes(folder / name, "old");
  char saved[MAX_PATH + 1];
  GetCurrentDirectoryA(sizeof saved, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.path().c_str()));
  auto out = platform.OpenWriteBack(name);
  out->Write("new", 3);
  out->Close();
  SetCurrentDirectoryA(saved);
  EXPECT_EQ(testing::ReadBytes(folder / name), "new");
  EXPECT_EQ(testing::ListNames(folder.path(), ""), name) << "left behind";
}

TEST_F(Win32PlatformTest, RefusesTheUsersFileAsCreatingItInPlaceWould) {
  struct {
    const char* kind;
    DWORD attributes;
  } const cases[] = {
      {"read-only", FILE_ATTRIBUTE_READONLY},
      {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"system", FILE_ATTRIBUTE_SYSTEM},
  };
  for (const auto& c : cases) {
    const std::string path = folder / c.kind;
    testing::WriteBytes(path, "old");
    SetFileAttributesA(path.c_str(), c.attributes);
    EXPECT_EQ(ErrorOf([&] { platform.OpenWriteBack(path); }), 5u) << c.kind;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(testing::ReadBytes(path), "old") << c.kind;
  }
  EXPECT_EQ(ErrorOf([&] { platform.OpenWriteBack(folder.path()); }), 5u) << "a folder";
}

TEST_F(Win32PlatformTest, RewritesAFileWithOtherNamesInPlace) {
  const std::string path = folder / "linked.txt", other = folder / "other-name.txt";
  const std::string temp = folder.MakeFolder("temp");
  ScopedTemp scopedTemp(temp);
  testing::WriteBytes(path, "old text");
  ASSERT_TRUE(CreateHardLinkA(other.c_str(), path.c_str(), nullptr));
  {
    // Given up part-way: the old content stays in the temp folder.
    auto out = platform.OpenWriteBack(path);
    EXPECT_NE(out->Choice().way, WriteBackWay::Replace);
    const std::string copy = out->OriginalCopy();
    EXPECT_EQ(copy.rfind(temp + "\\", 0), 0u) << copy;
    EXPECT_EQ(testing::ReadBytes(copy), "old text");
    out->Write("ne", 2);
  }
  const std::string kept = testing::ListNames(temp, "");
  ASSERT_NE(kept, "");
  EXPECT_EQ(testing::ReadBytes(temp + "\\" + kept), "old text");
  DeleteFileA((temp + "\\" + kept).c_str());
  auto out = platform.OpenWriteBack(path);
  out->Write("new", 3);
  out->Close();
  EXPECT_EQ(testing::ReadBytes(path), "new");
  EXPECT_EQ(testing::ReadBytes(other), "new");
  EXPECT_EQ(testing::ListNames(temp, ""), "") << "the copy goes once the write is done";
}

TEST_F(Win32PlatformTest, ReplacingKeepsWhatTheSystemKeeps) {
  // What ReplaceFile carries from the old file to the new one here; the
  // figures go to the test's output.
  const std::string path = folder / "kept.txt";
  testing::WriteBytes(path, "old");
  const DWORD attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes));
  // Full control for administrators and the system, users read-only,
  // nothing inherited.
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;BU)", SDDL_REVISION_1, &wanted, nullptr));
  const bool secured = SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, wanted);
  LocalFree(wanted);
  auto dacl = [&] {
    char buffer[4096];
    DWORD needed = 0;
    if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, buffer, sizeof buffer, &needed))
      return std::string("(none)");
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
            buffer, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
      return std::string("(none)");
    std::string result = text;
    LocalFree(text);
    return result;
  };
  const std::string before = dacl();
  auto out = platform.OpenWriteBack(path);
  ASSERT_EQ(out->Choice().way, WriteBackWay::Replace);
  out->Write("new", 3);
  out->Close();
  EXPECT_EQ(testing::ReadBytes(path), "new");
  const DWORD after = GetFileAttributesA(path.c_str());
  std::cout << "ReplaceFile here: attributes " << std::hex << attributes << " -> " << after
            << std::dec << "; DACL set " << (secured ? "yes" : "no") << ", " << before << " -> "
            << dacl() << "\n";
  // Windows carries both. Wine 8 carries neither: its ReplaceFile moves the
  // new file into place as it is, and its DACLs stand for the Unix mode
  // bits, with nothing of their own to keep.
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  if (!wine) {
    EXPECT_EQ(after, attributes);
    EXPECT_EQ(dacl(), before);
  }
}

// Stand-ins for ReplaceFileW that fail as Windows does, with a backup
// name and without one.
BOOL WINAPI FailsToMoveTheReplacement(LPCWSTR replaced, LPCWSTR, LPCWSTR backup, DWORD, LPVOID,
                                      LPVOID) {
  // With a backup name both files keep theirs; without one the user's is
  // gone.
  if (!backup) DeleteFileW(replaced);
  SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
  return FALSE;
}
BOOL WINAPI FailsAfterTheBackup(LPCWSTR replaced, LPCWSTR, LPCWSTR backup, DWORD, LPVOID,
                                LPVOID) {
  // The user's file is left under the backup name, or under one nobody
  // knows.
  MoveFileW(replaced, backup ? backup : (std::wstring(replaced) + L"~unknown").c_str());
  SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
  return FALSE;
}
BOOL WINAPI FailsAfterTheBackupWithTheNameTaken(LPCWSTR replaced, LPCWSTR replacement,
                                                LPCWSTR backup, DWORD flags, LPVOID exclude,
                                                LPVOID reserved) {
  FailsAfterTheBackup(replaced, replacement, backup, flags, exclude, reserved);
  CreateDirectoryW(replaced, nullptr);  // nothing can go back under the name
  SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
  return FALSE;
}

TEST_F(Win32PlatformTest, AFailedReplaceLeavesTheUsersFileUnderItsNameOrNamesIt) {
  struct {
    const char* name;
    ReplaceFileCall call;
    unsigned long code;
    bool underItsName;  // else under the name the failure gives
  } const cases[] = {
      {"the replacement not moved", &FailsToMoveTheReplacement, ERROR_UNABLE_TO_MOVE_REPLACEMENT,
       true},
      {"moved to the backup", &FailsAfterTheBackup, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true},
      {"moved, and its name taken", &FailsAfterTheBackupWithTheNameTaken,
       ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false},
  };
  struct Restore {
    ~Restore() { ReplaceFileFunction() = &ReplaceFileW; }
  } restore;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder here;
    const std::string path = here / "notes.txt";
    testing::WriteBytes(path, "old text");
    auto out = platform.OpenWriteBack(path);
    ASSERT_EQ(out->Choice().way, WriteBackWay::Replace);
    out->Write("new", 3);
    ReplaceFileFunction() = c.call;
    unsigned long code = 0;
    std::string named;
    try {
      out->Close();
    } catch (const EInOutError& failure) {
      code = failure.Code();
      named = failure.OriginalCopy();
    }
    ReplaceFileFunction() = &ReplaceFileW;
    out.reset();
    EXPECT_EQ(code, c.code);
    if (c.underItsName) {
      EXPECT_EQ(testing::ReadBytes(path), "old text");
      EXPECT_EQ(named, "");
      EXPECT_EQ(testing::ListNames(here.path(), ""), "notes.txt") << "nothing else is left";
    } else {
      ASSERT_NE(named, "");
      EXPECT_EQ(testing::ReadBytes(named), "old text");
      RemoveDirectoryA(path.c_str());
    }
  }
}

TEST_F(Win32PlatformTest, ReadsTheWorkFileBackOnlyWithoutALinkOrSecondName) {
  const std::string work = folder / "work.txt";
  ASSERT_TRUE(platform.CreateExclusive(work));
  EXPECT_NO_THROW(platform.OpenWorkFile(work)->Close());
  ASSERT_TRUE(CreateHardLinkA((folder / "second.txt").c_str(), work.c_str(), nullptr));
  EXPECT_THROW(platform.OpenWorkFile(work), EForeignWorkFile);
  EXPECT_TRUE(testing::Exists(work)) << "not ours to delete";
}

TEST_F(Win32PlatformTest, CreatesAWorkFileOnlyWhereNoneIs) {
  const std::string path = folder / "work.txt";
  EXPECT_TRUE(platform.CreateExclusive(path));
  EXPECT_EQ(testing::ReadBytes(path), "");
  EXPECT_FALSE(platform.CreateExclusive(path));
  platform.Delete(path);
  EXPECT_FALSE(testing::Exists(path));
  platform.Delete(path);  // already gone: not reported
  EXPECT_TRUE(platform.CreateExclusive(path));
}

TEST_F(Win32PlatformTest, IdentifiesAFileBySizeTimeAndIndex) {
  const std::string a = folder / "a.txt", b = folder / "b.txt";
  EXPECT_FALSE(platform.Identify(a).exists);
  testing::WriteBytes(a, "12345");
  testing::WriteBytes(b, "12345");
  const FileIdentity first = platform.Identify(a);
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(first.size, 5u);
  EXPECT_NE(first.modified, 0);
  EXPECT_EQ(platform.Identify(a), first);
  {
    // Held open by another program, it is still identified the same.
    const HANDLE held = CreateFileA(a.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(platform.Identify(a), first);
    CloseHandle(held);
  }
  EXPECT_NE(platform.Identify(b).id, first.id);
  testing::WriteBytes(a, "123456");
  EXPECT_EQ(platform.Identify(a).size, 6u);
  // Changed at the same size, its last-write time put back: the change
  // time tells.
  FILETIME written;
  const FileIdentity before = platform.Identify(a);
  {
    const HANDLE file = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
  }
  Sleep(20);
  testing::WriteBytes(a, "654321");
  const HANDLE file = CreateFileA(a.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);
  const FileIdentity after = platform.Identify(a);
  EXPECT_EQ(after.modified, before.modified);
  EXPECT_NE(after.changed, 0);
  EXPECT_NE(after, before);
}

TEST_F(Win32PlatformTest, ReadsTheProfileFileInTheWindowsDirectory) {
  char windows[MAX_PATH + 1];
  ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
  const std::string name = "rktest" + std::to_string(GetCurrentProcessId()) + ".ini";
  const std::string path = std::string(windows) + "\\" + name;
  const std::string longValue(3000, 'v');
  testing::WriteBytes(path, "[Editor]\r\nProgram=ed.exe -n\r\nEmpty=\r\nLong=" + longValue +
                                "\r\n[Other]\r\nProgram=other.exe\r\n");
  struct {
    const char* file;
    const char* section;
    const char* key;
    std::string value;
  } const cases[] = {
      {name.c_str(), "Editor", "Program", "ed.exe -n"},
      {name.c_str(), "editor", "PROGRAM", "ed.exe -n"},  // names match in any case
      {name.c_str(), "Other", "Program", "other.exe"},
      {name.c_str(), "Editor", "Empty", ""},
      {name.c_str(), "Editor", "Long", longValue.substr(0, 2047)},
      {name.c_str(), "Editor", "Missing", "fallback"},
      {name.c_str(), "Missing", "Program", "fallback"},
      {"rktest-no-such-file.ini", "Editor", "Program", "fallback"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform.ReadProfileString(c.file, c.section, c.key, "fallback", 2048), c.value)
        << c.file << " [" << c.section << "] " << c.key;
  DeleteFileA(path.c_str());
}

TEST_F(Win32PlatformTest, TakesTheTemporaryDirectoryUnchanged) {
  char saved[32768];
  const DWORD savedLength = GetEnvironmentVariableA("TEMP", saved, sizeof saved);
  const std::string longValue = "C:\\" + std::string(5000, 'd');
  for (const std::string value : {"C:\\TEMP\\", " C:\\x y ", "C:\\\x83\x5C", longValue.c_str()}) {
    SetEnvironmentVariableA("TEMP", value.c_str());
    EXPECT_EQ(platform.TempDirectory(), value);
  }
  SetEnvironmentVariableA("TEMP", nullptr);
  EXPECT_EQ(platform.TempDirectory(), "");
  if (savedLength > 0) SetEnvironmentVariableA("TEMP", saved);
}

TEST_F(Win32PlatformTest, GivesTheLocalTime) {
  SYSTEMTIME before;
  GetLocalTime(&before);
  const LocalTime now = platform.Now();
  EXPECT_GE(now.year, before.wYear);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23 && now.minute >= 0 && now.minute <= 59);
  EXPECT_TRUE(now.second >= 0 && now.second <= 59 && now.millisecond >= 0 &&
              now.millisecond <= 999);
}

TEST_F(Win32PlatformTest, StartsTheEditorAsAskedAndWaitsForIt) {
  const std::string startup = folder / "startup.txt", commandLine = folder / "cmdline.txt";
  const std::string program = "\"" + kEditor + "\" --startup " + startup + " --cmdline " +
                              commandLine + " --exit 3";
  const std::string line = program + " \"" + (folder / "work.txt") + "\"";
  std::string error;
  auto process = platform.StartProcess({program, folder / "work.txt"}, error);
  ASSERT_TRUE(process) << error;
  while (process->Wait(100) == WaitResult::TimedOut) platform.DispatchMessages();
  EXPECT_EQ(process->End().code, 3u);  // its exit code
  EXPECT_FALSE(process->End().bySignal);
  EXPECT_EQ(testing::ReadBytes(commandLine), line);
  // Top left, 640 by 480, shown normally (1); flags 7: show, size, place.
  EXPECT_EQ(testing::ReadBytes(startup), "0 0 640 480 1 7");
}

TEST_F(Win32PlatformTest, ReportsTheWaitUntilTheEditorEnds) {
  const std::string eventName = "rktest-event-" + std::to_string(GetCurrentProcessId());
  const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  ASSERT_TRUE(event);
  std::string error;
  auto process = platform.StartProcess({"\"" + kEditor + "\" --wait-event " + eventName, "x"},
                                       error);
  ASSERT_TRUE(process) << error;
  EXPECT_EQ(process->Wait(0), WaitResult::TimedOut);
  Sleep(500);
  SetEvent(event);
  EXPECT_EQ(process->Wait(INFINITE), WaitResult::Ended);
  // From its start to its end, as the hand-off guard measures it.
  EXPECT_GE(process->End().runMilliseconds, 500u);
  EXPECT_LT(process->End().runMilliseconds, 60000u);
  EXPECT_EQ(process->Wait(0), WaitResult::Ended);
  CloseHandle(event);
}

TEST_F(Win32PlatformTest, GivesTheSystemErrorOfAFailedStart) {
  struct {
    std::string program;
    const char* error;
  } const cases[] = {
      {"\"" + (folder / "no-such-editor.exe") + "\"", "2"},
      {"\"" + (folder / "no-program.exe") + "\"", "193"},  // ERROR_BAD_EXE_FORMAT
  };
  testing::WriteBytes(folder / "no-program.exe", "text");
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(platform.StartProcess({c.program, "x.txt"}, error)) << c.program;
    EXPECT_EQ(error, c.error) << c.program;
  }
}

TEST_F(Win32PlatformTest, TakesCommandLinesUpTo511Bytes) {
  // The command line is the program, a blank and the quoted work file.
  std::string program = "\"" + kEditor + "\" --exit 0";
  program.resize(511 - 4, ' ');
  ASSERT_EQ((program + " \"x\"").size(), 511u);
  std::string error;
  auto process = platform.StartProcess({program, "x"}, error);
  ASSERT_TRUE(process) << error;
  EXPECT_EQ(process->Wait(INFINITE), WaitResult::Ended);
  EXPECT_THROW(platform.StartProcess({program + " ", "x"}, error), ERangeError);
}

TEST_F(Win32PlatformTest, RefusesBeforeEditingAFileTheWriteBackWouldRefuse) {
  const std::string plain = folder / "plain.txt", locked = folder / "read-only.txt";
  testing::WriteBytes(plain, "a");
  testing::WriteBytes(locked, "a");
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_NO_THROW(platform.CheckWritable(plain));
  EXPECT_NO_THROW(platform.CheckWritable(folder / "missing.txt"));  // left to the reading
  try {
    platform.CheckWritable(locked);
    ADD_FAILURE() << "a read-only file passed";
  } catch (const EInOutError& refusal) {
    EXPECT_EQ(refusal.Code(), 5u);
  }
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) ++*reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(Win32PlatformTest, DispatchesTheMessagesWaitingForTheThread) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = &CountingProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"RkTestCounter";
  RegisterClassW(&windowClass);
  // A hidden window, as the program's form is; where there is no display
  // for one, a message-only window (slow to make under Wine otherwise).
  HWND window = CreateWindowExW(0, L"RkTestCounter", L"", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window)
    window = CreateWindowExW(0, L"RkTestCounter", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             windowClass.hInstance, nullptr);
  ASSERT_TRUE(window);
  int received = 0;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
  PostMessageW(window, WM_APP, 0, 0);
  PostMessageW(window, WM_APP, 0, 0);
  platform.DispatchMessages();
  EXPECT_EQ(received, 2);
  platform.DispatchMessages();  // nothing waiting: returns at once
  EXPECT_EQ(received, 2);
  DestroyWindow(window);
}

}  // namespace
}  // namespace refkanji::win32
