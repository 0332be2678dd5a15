// The resources of refkanji.exe as Windows reads them: the version
// information and the icon group. Checked in the program of this build
// and, when given, in the shipped 32-bit program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/win32/test_files.h"

namespace refkanji::testing {
namespace {

std::vector<std::string> Programs() {
  std::vector<std::string> programs = {WindowsPath(REFKANJI_PROGRAM)};
#ifdef REFKANJI_SHIPPED_PROGRAM
  programs.push_back(WindowsPath(REFKANJI_SHIPPED_PROGRAM));
#endif
  return programs;
}

class Resources : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::wstring path(GetParam().begin(), GetParam().end());
    DWORD ignored = 0;
    // A size of 0 means the file has no version resource; the assertion in SetUp stops the test
    // before Value reads an empty buffer.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information";
    version_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, version_.data()));
  }

  // The value at `query`, or null when there is none.
  const void* Value(const std::wstring& query, UINT& length) {
    void* value = nullptr;
    length = 0;
    // The pointer VerQueryValueW gives points into version_, so it stays valid as long as the
    // fixture does.
    return VerQueryValueW(version_.data(), query.c_str(), &value, &length) ? value : nullptr;
  }

  std::wstring String(const wchar_t* key) {
    UINT length = 0;
    const auto* value =
        static_cast<const wchar_t*>(Value(std::wstring(L"\\StringFileInfo\\041103A4\\") + key, length));
    if (!value) return L"<missing>";
    std::wstring text(value, length);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }

  std::vector<char> version_;
};

TEST_P(Resources, CarryTheVersionOfTheProgram) {
  UINT length = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Value(L"\\", length));
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // The high word of each half is the major part and the low word the minor, so 0x00000002 reads
  // as 0.2 and 0x00000001 as 0.1: together 0.2.0.1.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000002u);  // 0.2
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);  // .0.1
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000002u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  const auto* translation = static_cast<const WORD*>(Value(L"\\VarFileInfo\\Translation", length));
  ASSERT_TRUE(translation);
  // The length is in bytes here: 4 bytes hold one pair of WORDs, so a second language would fail
  // this check.
  ASSERT_EQ(length, 4u);  // one language and code page
  EXPECT_EQ(translation[0], 0x0411);
  EXPECT_EQ(translation[1], 932);
}

TEST_P(Resources, HaveOneStringTableWithTwoVersionsAndEmptyEntries) {
  EXPECT_EQ(String(L"FileVersion"), L"0.2.0.1");
  EXPECT_EQ(String(L"ProductVersion"), L"1.0.0.0");
  for (const wchar_t* key : {L"CompanyName", L"FileDescription", L"InternalName",
                             L"LegalCopyright", L"LegalTrademarks", L"OriginalFilename",
                             L"ProductName", L"Comments"})
    EXPECT_EQ(String(key), L"") << std::string(key, key + wcslen(key));
  UINT length = 0;
  // No second string table, under US English with the Unicode code page, may hold the version.
  EXPECT_FALSE(Value(L"\\StringFileInfo\\040904B0\\FileVersion", length));
}

TEST_P(Resources, HaveTheMainIconInTheUsualSizes) {
  // Loaded as data only, so none of the program's code runs and its icon resources can still be
  // read.
  const HMODULE module = LoadLibraryExA(
      GetParam().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(module);
  EXPECT_TRUE(FindResourceW(module, L"MAINICON", reinterpret_cast<LPCWSTR>(RT_GROUP_ICON)));
  for (int size : {16, 32, 48}) {
    const HICON icon = static_cast<HICON>(
        LoadImageW(module, L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    EXPECT_TRUE(icon) << size;
    ICONINFO info;
    if (icon && GetIconInfo(icon, &info)) {
      BITMAP bitmap;
      GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
      EXPECT_EQ(bitmap.bmWidth, size);
      // GetIconInfo hands back bitmaps that the caller owns, so both are deleted for every icon
      // loaded.
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
    if (icon) DestroyIcon(icon);
  }
  FreeLibrary(module);
}

// Named from the index Programs gives: 0 is this build, any other is the shipped program.
INSTANTIATE_TEST_SUITE_P(, Resources, ::testing::ValuesIn(Programs()),
                         [](const auto& info) {
                           return info.index == 0 ? std::string("this_build")
                                                  : std::string("shipped");
                         });

}  // namespace
}  // namespace refkanji::testing
