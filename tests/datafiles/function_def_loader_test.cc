#include "datafiles/function_def_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/fake_platform.h"

namespace dezodi {
namespace {

using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::IsEmpty;

constexpr char kDataFile[] = "C:\\Tools\\data\\data.ini";
constexpr char kStringsFile[] = "C:\\Tools\\en-US\\ZELStrings.ini";

// Converts the loader's strings so that they can be compared with plain literals; order and count
// are kept.
std::vector<std::string> Utf8(const ZELStringArray& texts) {
  std::vector<std::string> out;
  for (const ZELString& t : texts) out.push_back(ToUtf8(t));
  return out;
}

// ---- Listing the enabled identifiers ----

struct ListingCase {
  const char* name;
  // Null and "" are different cases: a missing file returns 0, an empty one returns 1 with no
  // identifiers.
  const char* file;  // null: no file at all
  int32_t result;
  // Identifiers are unsigned, so a header number of -4 is expected as 0xFFFFFFFC.
  std::vector<uint32_t> ids;
};

// Lets GoogleTest show the case name in place of the struct's bytes.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

class ReadFunctionIDsTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ReadFunctionIDsTest, ListsEnabledHeadersInFileOrder) {
  const ListingCase& c = GetParam();
  FakePlatform platform;
  // Skipping the Put leaves the fake without the file, which is how the MissingFile case comes
  // about.
  if (c.file) platform.files().Put(kDataFile, c.file);
  CZELFunctionDefLoader loader(platform);
  ZELValueArray ids = {42, 43};  // must be emptied
  EXPECT_EQ(loader.ReadFunctionIDs(ids), c.result);
  EXPECT_EQ(ids, c.ids);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, ReadFunctionIDsTest,
    ::testing::Values(
        ListingCase{"EnableFilter",
                    "[Function7]\nEnable=1\n[Function2]\nEnable=0\n[Function5]\nEnable=1\n", 1,
                    {7, 5}},
        ListingCase{"NoEnableKey", "[Function3]\nType=1\n", 1, {}},
        ListingCase{"EnableMustBeExactlyOne", "[Function3]\nEnable=2\n", 1, {}},
        ListingCase{"NegativeIdentifier", "[Function-4]\nEnable=1\n", 1, {0xFFFFFFFCu}},
        ListingCase{"EmptyFile", "", 1, {}},
        ListingCase{"NoHeaderLines", "; nothing here\n[Other]\nEnable=1\n", 1, {}},
        ListingCase{"MissingFile", nullptr, 0, {}},
        // Only the first field counts, both for the mark and for the number.
        ListingCase{"TrailingFieldIgnored", "[Function12],x\nEnable=1\n", 1, {12}},
        ListingCase{"MarkInLaterFieldIgnored",
                    "Note=x,[Function7]\n[Function8]\nEnable=1\n[Function7]\nEnable=1\n", 1,
                    {8, 7}},
        // The mark is case-sensitive, though the profile reader is not.
        ListingCase{"MarkIsCaseSensitive", "[function7]\nEnable=1\n", 1, {}},
        // Anything before the mark still makes a header; the number is read
        // after the ninth character ("ion7]" here), so it is 0, and a number
        // found twice is listed twice.
        ListingCase{"CommentMarkBeforeHeader", ";[Function7]\n[Function0]\nEnable=1\n", 1,
                    {0, 0}},
        ListingCase{"BlankBeforeHeader", " [Function7]\nEnable=1\n[Function0]\nEnable=1\n", 1,
                    {0, 0}},
        // Saturates instead of wrapping onto section Function1215752191.
        ListingCase{"OverflowSaturates",
                    "[Function99999999999]\n[Function2147483647]\nEnable=1\n", 1,
                    {2147483647u, 2147483647u}},
        ListingCase{"CarriageReturnsDropped", "[Function7]\r\nEnable=1\r\n", 1, {7}}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return info.param.name; });
// clang-format on

struct NumberCase {
  // The whole first field of the line, mark included, as the parser skips the mark by length.
  const char* field;
  int32_t expected;
};

// "[Function" is nine characters long, so "[Function12]" leaves "12]". Blanks and tabs are
// skipped, then one sign is allowed, then digits are read up to the first other character. A
// second sign or a blank after the sign therefore gives 0, as does a field shorter than the mark.
// Values out of range stop at the int32_t limits: 4294967297 would wrap to 1 but gives INT32_MAX.
TEST(ParseFunctionHeaderNumber, SignedDecimalAfterNineCharacters) {
  const NumberCase cases[] = {
      {"[Function12]", 12},
      {"[Function-4]", -4},
      {"[Function+5]", 5},
      {"[Function \t 33]", 33},
      {"[Function7abc]", 7},
      {"[Function]", 0},
      {"[Function", 0},
      {"[Func", 0},
      {"", 0},
      {"[Functionx5]", 0},
      {"[Function--5]", 0},
      {"[Function- 5]", 0},
      {"[Function2147483647]", INT32_MAX},
      {"[Function2147483648]", INT32_MAX},
      {"[Function-2147483648]", INT32_MIN},
      {"[Function-2147483649]", INT32_MIN},
      {"[Function4294967297]", INT32_MAX},
      {"[Function00000000000000000000012]", 12},
      {"[Function99999999999999999999999999999999]", INT32_MAX},
      {"[Function-99999999999999999999999999999999]", INT32_MIN},
  };
  // One test walks the whole table, so the message names the field that failed.
  for (const NumberCase& c : cases)
    EXPECT_EQ(ParseFunctionHeaderNumber(c.field), c.expected) << "field: " << c.field;
}

// The listing over a whole text, as a backend hands it over (carriage
// returns kept): the same numbers as the line rule gives.
TEST(ListFunctionHeaders, OneNumberPerHeaderLineInFileOrder) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint32_t> numbers;
  };
  const Case cases[] = {
      {"LF", "[Function7]\nEnable=1\n[Function2]\n", {7, 2}},
      {"CRLF", "[Function7]\r\nEnable=1\r\n[Function2]\r\n", {7, 2}},
      {"last line without a line end", "x\n[Function3]", {3}},
      {"mark at the very end", "x\n[Function", {0}},
      {"mark then CR at the end", "x\n[Function\r", {0}},
      {"mark then CRLF", "[Function\r\n[Function5\r\n", {0, 5}},
      {"first line", "[Function1]", {1}},
      {"two marks in a line count once", "[Function1][Function2]\n", {1}},
      {"comma before the mark", "a,[Function1]\n[Function2]\n", {2}},
      {"comma before a second mark", "[Function1],[Function2]\n", {1}},
      {"comma right after the number", "[Function12,x]\n", {12}},
      {"text before the mark", ";[Function7]\n", {0}},
      {"CR inside a line: white space before the number", "[Function\r8]\n", {8}},
      {"NUL in the line", std::string("[Function9\0]\n", 13), {9}},
      {"case counts", "[function7]\n[FUNCTION8]\n", {}},
      {"partial mark", "[Functio\n[Function4]\n", {4}},
      {"no header", "; nothing\n[Other]\n", {}},
      {"empty", "", {}},
      {"only line ends", "\n\r\n\n", {}},
      {"saturates", "[Function99999999999]\n[Function-99999999999]\n", {2147483647u, 0x80000000u}},
  };
  for (const Case& c : cases) {
    ZELValueArray numbers = {42};  // appended to
    ListFunctionHeaders(c.text, &numbers);
    std::vector<uint32_t> expected = {42};
    expected.insert(expected.end(), c.numbers.begin(), c.numbers.end());
    EXPECT_EQ(numbers, expected) << c.name;
  }
}

TEST(ReadFunctionIDs, ReadsTheFileAfreshEachTime) {
  FakePlatform platform;
  platform.files().Put(kDataFile, "[Function1]\nEnable=1\n");
  // The same loader serves all three reads, so a list kept from an earlier read would show up.
  CZELFunctionDefLoader loader(platform);
  ZELValueArray ids;
  ASSERT_EQ(loader.ReadFunctionIDs(ids), 1);
  EXPECT_THAT(ids, ElementsAre(1u));
  platform.files().Put(kDataFile, "[Function1]\nEnable=0\n[Function9]\nEnable=1\n");
  ASSERT_EQ(loader.ReadFunctionIDs(ids), 1);
  EXPECT_THAT(ids, ElementsAre(9u));
  // With the file gone the call returns 0 and must also clear the 9 left in the list by the read
  // before.
  platform.files().Remove(kDataFile);
  EXPECT_EQ(loader.ReadFunctionIDs(ids), 0);
  EXPECT_THAT(ids, IsEmpty());
}

TEST(ReadFunctionIDs, UsesEntryOneOrItsBuiltinName) {
  FakePlatform platform;
  platform.fake_resources().RemoveEntry(1);
  platform.files().Put(kDataFile, "[Function1]\nEnable=1\n");
  // Both files exist and enable different functions, so the identifier 2 tells that the built-in
  // name was used and not data.ini.
  platform.files().Put("C:\\Tools\\data\\function.txt", "[Function2]\nEnable=1\n");
  CZELFunctionDefLoader loader(platform);
  ZELValueArray ids;
  ASSERT_EQ(loader.ReadFunctionIDs(ids), 1);
  EXPECT_THAT(ids, ElementsAre(2u));
}

TEST(ReadFunctionIDs, RelativeFileWithoutModuleEntry) {
  FakePlatform platform;
  platform.fake_resources().RemoveEntry(4);
  // Entry 4 leads to the library's directory. Without it the name from entry 1 is used as it
  // stands, relative to no directory.
  platform.files().Put("data\\data.ini", "[Function3]\nEnable=1\n");
  CZELFunctionDefLoader loader(platform);
  ZELValueArray ids;
  ASSERT_EQ(loader.ReadFunctionIDs(ids), 1);
  EXPECT_THAT(ids, ElementsAre(3u));
}

TEST(ReadFunctionIDs, LibraryInRootDirectory) {
  FakePlatform platform;
  // The directory of this path is the drive root, which already ends in a backslash; joining must
  // give "C:\data\data.ini" with a single one.
  platform.fake_module().library_path = "C:\\DEZODI.dll";
  platform.files().Put("C:\\data\\data.ini", "[Function4]\nEnable=1\n");
  CZELFunctionDefLoader loader(platform);
  ZELValueArray ids;
  ASSERT_EQ(loader.ReadFunctionIDs(ids), 1);
  EXPECT_THAT(ids, ElementsAre(4u));
}

// ---- Reading one definition ----

class ReadFunctionDefinitionTest : public ::testing::Test {
 protected:
  // Holds the outputs of one call, with texts as UTF-8, so that tests can compare them field by
  // field.
  struct Definition {
    std::string name;
    // Type, group and flag, in that order; a key that is absent gives 0.
    ZELValueArray descriptor;
    // Runs parallel to the labels below: the option at an index belongs to the label at the same
    // index.
    ZELValueArray ac_options, dc_options;
    std::vector<std::string> ac_labels, dc_labels;
  };

  void SetUp() override {
    platform_.files().Put(kStringsFile,
                          "[Function]\nFunctionName12=Display\nFunctionName-4=Minus four\n"
                          "[Label]\nKeyA=Text A\nKeyB=Text B\n---=Dash label\n");
  }

  // Starts from filled outputs, so a list that is not emptied shows.
  Definition Read(uint32_t id) {
    CZELFunctionDefLoader loader(platform_);
    ZELString name = FromUtf8("stale");
    // Unlike the other outputs, the descriptor is appended to and not emptied, so the 77 must
    // survive in front.
    ZELValueArray descriptor = {77};
    ZELValueArray ac_options = {9}, dc_options = {9};
    ZELStringArray ac_labels = {FromUtf8("stale")}, dc_labels = {FromUtf8("stale")};
    // The loader takes options and labels in turn for AC and then DC. The lists share types, so a
    // swapped pair would compile and mix up mains and battery choices.
    loader.ReadFunctionDefinition(id, name, descriptor, ac_options, ac_labels, dc_options,
                                  dc_labels);
    // The 77 plus the three values appended by the loader.
    EXPECT_EQ(descriptor.size(), 4u);
    EXPECT_EQ(descriptor.front(), 77u) << "descriptor values are appended";
    // Drops the marker so that tests see just the three values that were read.
    descriptor.erase(descriptor.begin());
    // The order follows the fields of Definition, both option lists before both label lists, and
    // so differs from the order of the call above.
    return {ToUtf8(name), descriptor, ac_options, dc_options, Utf8(ac_labels), Utf8(dc_labels)};
  }

  FakePlatform platform_;
};

TEST_F(ReadFunctionDefinitionTest, SwitchPowerStatusReadsBothParameters) {
  platform_.files().Put(kDataFile,
                        "[Function12]\nEnable=1\nType=2\nGroup=3\nFlag=1\n"
                        "ACCount=2\nACLabel0=KeyA\nACOption0=0\nACLabel1=KeyB\nACOption1=1\n"
                        "DCCount=1\nDCLabel0=KeyB\nDCOption0=5\n");
  // Type 2 is the case in which the DC keys are read as well. Each label key goes through section
  // Label, so KeyA arrives as "Text A", while options are taken as numbers.
  Definition d = Read(12);
  EXPECT_EQ(d.name, "Display");
  EXPECT_THAT(d.descriptor, ElementsAre(2u, 3u, 1u));
  EXPECT_THAT(d.ac_labels, ElementsAre("Text A", "Text B"));
  EXPECT_THAT(d.ac_options, ElementsAre(0u, 1u));
  EXPECT_THAT(d.dc_labels, ElementsAre("Text B"));
  EXPECT_THAT(d.dc_options, ElementsAre(5u));
}

TEST_F(ReadFunctionDefinitionTest, OtherTypesReadNoBatteryChoices) {
  platform_.files().Put(kDataFile,
                        "[Function12]\nType=1\nACCount=1\nACLabel0=KeyA\nACOption0=4\n"
                        "DCCount=3\nDCLabel0=KeyB\nDCOption0=5\n");
  // The DC keys are present and DCCount is 3, so the empty DC lists come from Type=1 and not from
  // missing data.
  Definition d = Read(12);
  EXPECT_THAT(d.descriptor, ElementsAre(1u, 0u, 0u));
  EXPECT_THAT(d.ac_labels, ElementsAre("Text A"));
  EXPECT_THAT(d.ac_options, ElementsAre(4u));
  EXPECT_THAT(d.dc_labels, IsEmpty());
  EXPECT_THAT(d.dc_options, IsEmpty());
}

TEST_F(ReadFunctionDefinitionTest, MissingChoiceKeysReadAsDefaults) {
  platform_.files().Put(kDataFile,
                        "[Function12]\nType=2\nACCount=2\nACLabel0=KeyA\nACOption0=7\n"
                        "DCCount=1\n");
  Definition d = Read(12);
  // A missing label key is "---", itself looked up in section "Label".
  EXPECT_THAT(d.ac_labels, ElementsAre("Text A", "Dash label"));
  // The second choice has neither key. The count still creates it, with option 0, so that options
  // and labels stay equal in length.
  EXPECT_THAT(d.ac_options, ElementsAre(7u, 0u));
  EXPECT_THAT(d.dc_labels, ElementsAre("Dash label"));
  EXPECT_THAT(d.dc_options, ElementsAre(0u));
}

TEST_F(ReadFunctionDefinitionTest, MissingSectionGivesDefaults) {
  // A section for another function is present, so the file is found and the zeros come from the
  // absent Function12.
  platform_.files().Put(kDataFile, "[Function1]\nType=2\nACCount=1\n");
  Definition d = Read(12);
  EXPECT_EQ(d.name, "Display");  // the name comes from the strings file alone
  EXPECT_THAT(d.descriptor, ElementsAre(0u, 0u, 0u));
  EXPECT_THAT(d.ac_labels, IsEmpty());
  EXPECT_THAT(d.ac_options, IsEmpty());
  EXPECT_THAT(d.dc_labels, IsEmpty());
  // The strings file has no FunctionName13, and "---" is the name given in that case.
  EXPECT_EQ(Read(13).name, "---");
}

TEST_F(ReadFunctionDefinitionTest, NegativeCountGivesNoChoices) {
  platform_.files().Put(kDataFile, "[Function12]\nType=2\nACCount=-1\nDCCount=-5\n");
  Definition d = Read(12);
  EXPECT_THAT(d.ac_options, IsEmpty());
  EXPECT_THAT(d.dc_options, IsEmpty());
}

// A corrupt count must not read billions of keys and exhaust the heap.
TEST_F(ReadFunctionDefinitionTest, HugeCountIsCapped) {
  // 1025 is the first count above the limit of 1024, and 2147483647 the largest int32_t. No choice
  // keys are needed, since missing ones read as defaults and still count.
  platform_.files().Put(kDataFile, "[Function12]\nType=2\nACCount=2147483647\nDCCount=1025\n");
  Definition d = Read(12);
  EXPECT_EQ(d.ac_options.size(), 1024u);
  EXPECT_EQ(d.ac_labels.size(), 1024u);
  EXPECT_EQ(d.dc_options.size(), 1024u);
}

TEST_F(ReadFunctionDefinitionTest, IdentifierWrittenInSignedDecimal) {
  platform_.files().Put(kDataFile, "[Function-4]\nType=1\nGroup=6\n");
  // 0xFFFFFFFC is -4 as a signed number, so section "Function-4" and key "FunctionName-4" are
  // read. This matches the listing, which reports that header as the same unsigned value.
  Definition d = Read(0xFFFFFFFCu);
  EXPECT_EQ(d.name, "Minus four");
  EXPECT_THAT(d.descriptor, ElementsAre(1u, 6u, 0u));
}

TEST_F(ReadFunctionDefinitionTest, NoModuleEntryMeansNoNamesOrLabels) {
  platform_.fake_resources().RemoveEntry(4);
  platform_.files().Put("data\\data.ini",
                        "[Function12]\nType=1\nACCount=1\nACLabel0=KeyA\nACOption0=3\n");
  Definition d = Read(12);
  EXPECT_EQ(d.name, "---");
  EXPECT_THAT(d.descriptor, ElementsAre(1u, 0u, 0u));  // the relative file is still read
  // The label key KeyA was read, but its text lives in the strings file, which is out of reach
  // here; the result is the plain "---" and not "Dash label".
  EXPECT_THAT(d.ac_labels, ElementsAre("---"));
  EXPECT_THAT(d.ac_options, ElementsAre(3u));
}

TEST_F(ReadFunctionDefinitionTest, FollowsChangesBetweenCalls) {
  platform_.files().Put(kDataFile, "[Function12]\nType=1\n");
  EXPECT_EQ(Read(12).name, "Display");

  // The user's language gains a strings file of its own.
  platform_.fake_language().language = "de-DE";
  // The lookup is keyed by language and file name and gives the full path, so both this entry and
  // the file put at that path are needed.
  platform_.fake_language().files[{"de-DE", "ZELStrings.ini"}] = "C:\\Tools\\de-DE\\ZELStrings.ini";
  platform_.files().Put("C:\\Tools\\de-DE\\ZELStrings.ini", "[Function]\nFunctionName12=Anzeige\n");
  EXPECT_EQ(Read(12).name, "Anzeige");

  // That file goes away from the lookup: back to the en-US file, edited.
  platform_.fake_language().files.clear();
  // The language is still de-DE and the German file still exists; with its lookup entry gone, the
  // en-US file is used again.
  platform_.files().Put(kStringsFile, "[Function]\nFunctionName12=Edited\n");
  EXPECT_EQ(Read(12).name, "Edited");

  // The library moves.
  platform_.fake_module().library_path = "D:\\P\\DEZODI.dll";
  // The old files under C:\Tools stay in place with Type=1 and the name "Edited", so a path kept
  // from before would be noticed.
  platform_.files().Put("D:\\P\\data\\data.ini", "[Function12]\nType=2\n");
  platform_.files().Put("D:\\P\\en-US\\ZELStrings.ini", "[Function]\nFunctionName12=Moved\n");
  Definition d = Read(12);
  EXPECT_EQ(d.name, "Moved");
  // Type 2 comes from the data file on D:, which shows that this file moved with the library just
  // as the strings file did.
  EXPECT_THAT(d.descriptor, ElementsAre(2u, 0u, 0u));
}

}  // namespace
}  // namespace dezodi
