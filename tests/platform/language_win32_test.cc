// The user's interface language and the system's lookup of language files.
#include "platform/win32/language_win32.h"

#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"

namespace dezodi::platform {
namespace {

TEST(Win32LanguageTest, NamesTheUserInterfaceLanguage) {
  Win32Language language;
  ZELString name;
  ASSERT_TRUE(language.GetUserLanguageName(&name));
  EXPECT_FALSE(name.empty());
  EXPECT_LT(name.size(), 85u);
  // The name stands for the language the system reports.
  EXPECT_EQ(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), LocaleNameToLCID(name.c_str(), 0));
}

TEST(Win32LanguageTest, AFileTheSystemDoesNotKnowIsNotFound) {
  Win32Language language;
  ZELString path = L"untouched";
  EXPECT_FALSE(language.FindLanguageFile(L"DEZODI-no-such-file.ini", L"en-US", &path));
  EXPECT_EQ(L"untouched", path);
}

}  // namespace
}  // namespace dezodi::platform
