/*
 * Checks how the data files and the strings file are located and how a text is read from them. A
 * data file's name comes from a string table entry, or from a built-in name when the entry is
 * missing or empty, and is joined to the library's directory; entry 4 is needed to learn that
 * directory. The strings file is asked of the platform first and otherwise expected in en-US below
 * the library. Each test makes its own fake platform, so changes to entries, module path or files
 * do not leak between tests.
 */
#include "datafiles/data_file_locator.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/fake_platform.h"

namespace dezodi {
namespace {

using testing::FakePlatform;

ZELString W(const std::string& s) { return FromUtf8(s); }

// One row of the table below: which entries to take away, which one to ask for, and the path and
// directory that must result. `builtin` is passed in all rows but matters only where `entry` is
// among the removed ones.
struct ResolveCase {
  const char* name;
  std::vector<uint32_t> removed_entries;  // string table entries taken away
  uint32_t entry;
  const char* builtin;
  const char* expected_path;
  const char* expected_dir;
};

// googletest finds this by argument lookup and prints the case name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class ResolveDataFilePathTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveDataFilePathTest, ResolvesBesideTheLibrary) {
  const ResolveCase& c = GetParam();
  FakePlatform platform;
  for (uint32_t e : c.removed_entries) platform.fake_resources().RemoveEntry(e);
  // Filled beforehand to show that the directory is overwritten in each case, also when the
  // outcome is an empty one.
  ZELString dir = W("stale");
  EXPECT_EQ(ToUtf8(ResolveDataFilePath(platform, c.entry, W(c.builtin), &dir)), c.expected_path);
  EXPECT_EQ(ToUtf8(dir), c.expected_dir);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Entries, ResolveDataFilePathTest,
    ::testing::Values(
        ResolveCase{"ShippedFunctionFile", {}, 1, kFunctionFileBuiltin,
                    "C:\\Tools\\data\\data.ini", "C:\\Tools"},
        ResolveCase{"ShippedCommandFile", {}, 2, kCommandFileBuiltin,
                    "C:\\Tools\\data\\data.ini", "C:\\Tools"},
        ResolveCase{"ShippedDefaultFile", {}, 3, kDefaultFileBuiltin,
                    "C:\\Tools\\data\\data.ini", "C:\\Tools"},
        ResolveCase{"BuiltinFunctionFile", {1, 2, 3}, 1, kFunctionFileBuiltin,
                    "C:\\Tools\\data\\function.txt", "C:\\Tools"},
        ResolveCase{"BuiltinCommandFile", {1, 2, 3}, 2, kCommandFileBuiltin,
                    "C:\\Tools\\data\\command.txt", "C:\\Tools"},
        ResolveCase{"BuiltinDefaultFile", {1, 2, 3}, 3, kDefaultFileBuiltin,
                    "C:\\Tools\\data\\default.txt", "C:\\Tools"},
        ResolveCase{"NoModuleEntryKeepsNameRelative", {4}, 1, kFunctionFileBuiltin,
                    "data\\data.ini", ""},
        ResolveCase{"NoEntriesAtAll", {1, 2, 3, 4}, 3, kDefaultFileBuiltin,
                    "data\\default.txt", ""}),
    [](const ::testing::TestParamInfo<ResolveCase>& info) { return info.param.name; });
// clang-format on

TEST(ResolveDataFilePath, EmptyEntryCountsAsAbsent) {
  FakePlatform platform;
  // The entry exists but has no text. Used as it stands it would name the directory itself, so the
  // built-in name has to step in.
  platform.fake_resources().SetEntry(1, "");
  ZELString dir;
  EXPECT_EQ(ToUtf8(ResolveDataFilePath(platform, 1, W(kFunctionFileBuiltin), &dir)),
            "C:\\Tools\\data\\function.txt");
  // Entry 1 is still empty here, so both fallbacks meet: the built-in name, and no directory to
  // put in front of it.
  platform.fake_resources().SetEntry(4, "");
  EXPECT_EQ(ToUtf8(ResolveDataFilePath(platform, 1, W(kFunctionFileBuiltin), &dir)),
            "data\\function.txt");
  EXPECT_TRUE(dir.empty());
}

TEST(ResolveDataFilePath, LibraryInRootDirectoryDoublesTheSeparatorAndStillReads) {
  FakePlatform platform;
  // The directory of a library in the root keeps its backslash, "C:\", and joining adds another,
  // which gives "C:\\data\data.ini". The file is stored under the path with a single one, so the
  // read at the end shows that the doubled form still reaches it.
  platform.fake_module().library_path = "C:\\DEZODI.dll";
  platform.files().Put("C:\\data\\data.ini", "[S]\nk=found\n");
  ZELString dir;
  ZELString path = ResolveDataFilePath(platform, 1, W(kFunctionFileBuiltin), &dir);
  EXPECT_EQ(ToUtf8(path), "C:\\\\data\\data.ini");
  EXPECT_EQ(ToUtf8(dir), "C:\\");
  EXPECT_EQ(ToUtf8(ReadProfileText256(platform.profile(), W("S"), W("k"), W("---"), path)),
            "found");
}

// One platform throughout, changed between calls: a name or directory remembered from an earlier
// call would give the old path.
TEST(ResolveDataFilePath, FollowsTableAndModuleChangesBetweenCalls) {
  FakePlatform platform;
  ZELString dir;
  EXPECT_EQ(ToUtf8(ResolveDataFilePath(platform, 1, W(kFunctionFileBuiltin), &dir)),
            "C:\\Tools\\data\\data.ini");
  platform.fake_resources().SetEntry(1, "other\\defs.ini");
  EXPECT_EQ(ToUtf8(ResolveDataFilePath(platform, 1, W(kFunctionFileBuiltin), &dir)),
            "C:\\Tools\\other\\defs.ini");
  // Entry 1 keeps the name set above, so just the directory part changes.
  platform.fake_module().library_path = "D:\\Apps\\Power\\DEZODI.dll";
  EXPECT_EQ(ToUtf8(ResolveDataFilePath(platform, 1, W(kFunctionFileBuiltin), &dir)),
            "D:\\Apps\\Power\\other\\defs.ini");
  EXPECT_EQ(ToUtf8(dir), "D:\\Apps\\Power");
}

// `language_file` decides whether the platform's lookup is given a file for the language. The
// expected path is that file, or the en-US one beside the library.
struct StringsCase {
  const char* name;
  const char* language;  // "" : the language cannot be had
  bool language_file;    // the platform's lookup knows a file for it
  const char* expected;
};

void PrintTo(const StringsCase& c, std::ostream* os) { *os << c.name; }

class LocateStringsFileTest : public ::testing::TestWithParam<StringsCase> {};

TEST_P(LocateStringsFileTest, PicksLanguageFileOrFallback) {
  const StringsCase& c = GetParam();
  FakePlatform platform;
  platform.fake_language().language = c.language;
  // Keyed by the bare file name: a path handed to the lookup would miss.
  if (c.language_file)
    platform.fake_language().files[{c.language, "ZELStrings.ini"}] = "C:\\MUI\\de.ini";
  // The fallback path is put together from the directory passed in. No file is placed there, so
  // the result is a name to try and no proof that the file exists.
  EXPECT_EQ(ToUtf8(LocateStringsFile(platform, W("C:\\Tools"))), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Languages, LocateStringsFileTest,
    ::testing::Values(StringsCase{"LanguageFileFound", "de-DE", true, "C:\\MUI\\de.ini"},
                      StringsCase{"LanguageFileMissing", "de-DE", false,
                                  "C:\\Tools\\en-US\\ZELStrings.ini"},
                      StringsCase{"LanguageUnknown", "", false,
                                  "C:\\Tools\\en-US\\ZELStrings.ini"}),
    [](const ::testing::TestParamInfo<StringsCase>& info) { return info.param.name; });
// clang-format on

TEST(LocateStringsFile, NoLibraryDirectoryMeansNoStringsFile) {
  FakePlatform platform;
  // A file the lookup could return, as the FindStringsFile test shows with the same entry. The
  // empty result thus comes from the missing directory, which is decisive even when the platform
  // knows a file.
  platform.fake_language().files[{"en-US", "ZELStrings.ini"}] = "C:\\MUI\\en.ini";
  EXPECT_TRUE(LocateStringsFile(platform, ZELString()).empty());
}

TEST(FindStringsFile, ReportsWhetherThePlatformFoundOne) {
  FakePlatform platform;
  // A failed lookup must leave the caller's string alone, so it starts with a text that can be
  // recognised.
  ZELString path = W("untouched");
  EXPECT_EQ(FindStringsFile(platform, W("ZELStrings.ini"), &path), 0);
  EXPECT_EQ(ToUtf8(path), "untouched");
  platform.fake_language().files[{"en-US", "ZELStrings.ini"}] = "C:\\MUI\\en.ini";
  EXPECT_EQ(FindStringsFile(platform, W("ZELStrings.ini"), &path), 1);
  EXPECT_EQ(ToUtf8(path), "C:\\MUI\\en.ini");
}

TEST(ReadProfileText256, CutsTo255Characters) {
  FakePlatform platform;
  // 300 characters, 45 more than are returned.
  platform.files().Put("C:\\f.ini", "[S]\nlong=" + std::string(300, 'x') + "\n");
  ZELString text =
      ReadProfileText256(platform.profile(), W("S"), W("long"), W("---"), W("C:\\f.ini"));
  EXPECT_EQ(ToUtf8(text), std::string(255, 'x'));
  // The key is absent from a section that exists, so the default comes back.
  EXPECT_EQ(
      ToUtf8(ReadProfileText256(platform.profile(), W("S"), W("none"), W("---"), W("C:\\f.ini"))),
      "---");
}

TEST(ReadProfileText256, EmptyFileNameGivesDefaultWithoutReading) {
  FakePlatform platform;
  // A file under the empty name that would answer "v" if it were opened. Together with the open
  // count this shows that the empty name is caught before any read.
  platform.files().Put("", "[S]\nk=v\n");
  EXPECT_EQ(ToUtf8(ReadProfileText256(platform.profile(), W("S"), W("k"), W("---"), W(""))), "---");
  EXPECT_EQ(platform.files().open_count(""), 0);
}

// Into one reused string: each text replaces the one before whole, however
// much longer that was.
TEST(ReadProfileText256, ReusedTextKeepsNoTailOfALongerOne) {
  FakePlatform platform;
  // Three kinds of short result after the long one: a short text, a key present without text,
  // which gives "" and not the default, and a missing key, which does give the default.
  platform.files().Put("C:\\f.ini", "[S]\nlong=" + std::string(300, 'x') + "\nshort=ab\nempty=\n");
  ZELString text;
  // "long" comes again at the end to show that the string can grow back to 255 characters after
  // the short ones.
  const char* const keys[] = {"long", "short", "empty", "none", "long"};
  const std::string expected[] = {std::string(255, 'x'), "ab", "", "---", std::string(255, 'x')};
  for (size_t i = 0; i < 5; ++i) {
    ReadProfileText256(platform.profile(), W("S"), W(keys[i]), W("---"), W("C:\\f.ini"), &text);
    EXPECT_EQ(ToUtf8(text), expected[i]) << keys[i];
  }
  // The path that skips reading must replace the reused string as well; the 255 characters from
  // the loop are still in it at this point.
  ReadProfileText256(platform.profile(), W("S"), W("k"), W("a-default"), W(""), &text);
  EXPECT_EQ(ToUtf8(text), "a-default");
}

}  // namespace
}  // namespace dezodi
