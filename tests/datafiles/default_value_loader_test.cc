#include "datafiles/default_value_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/call_memo.h"
#include "platform/text.h"
#include "registry/registry_paths.h"
#include "support/fake_platform.h"

namespace dezodi {
namespace {

using platform::RegistryRoot;
using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::IsEmpty;

// The fake platform's default resource entries and library path lead here; a test that changes
// either has to put its file elsewhere.
constexpr char kDataFile[] = "C:\\Tools\\data\\data.ini";
constexpr char kStringsFile[] = "C:\\Tools\\en-US\\ZELStrings.ini";
// Windows' own Balanced scheme, written without braces, which is the form the loader accepts.
constexpr char kBalancedGuid[] = "381b4222-f694-41f0-9685-ff5bb260df2e";
// The number has two uses: it is the registry subkey under the scheme base and the value an
// OSScheme entry must hold to match.
constexpr int32_t kScheme = 3;

// Function 12 offers AC options 0..3 and DC options 0..2 with values that
// show which key a result came from.
constexpr char kOptions[] =
    "[Function12]\nType=2\nACOption0=100\nACOption1=20\nACOption2=15\nACOption3=13\n"
    "DCOption0=10\nDCOption1=11\nDCOption2=12\n";

// A fake platform whose power library can be swapped for a misbehaving one.
class TestPlatform : public FakePlatform {
 public:
  // The choice is made on each call, so a test may set the override after construction, provided
  // it does so before Read.
  platform::Power& power() override { return power_override ? *power_override : fake_power(); }
  // Not owned: the object must outlive the Read that uses it. Null selects the fake.
  platform::Power* power_override = nullptr;
};

// The helpers are public because the breakage lambdas further down call SetSchemeGuid from outside
// the class.
class DefaultValuesTest : public ::testing::Test {
 public:
  // Leaves a state in which kScheme resolves to the name "Balanced", so a test has only to add a
  // data file or break one link.
  DefaultValuesTest() {
    SetSchemeGuid(kScheme, kBalancedGuid);
    platform_.fake_power().names[kBalancedGuid] = "Balanced";
    // Perf is a plain mismatch with the friendly name, while Lower differs from it in case alone;
    // the table uses both.
    platform_.files().Put(kStringsFile,
                          "[Scheme]\nBal=Balanced\nPerf=High performance\nLower=balanced\n");
  }

  // The subkey is the signed decimal number, so scheme -1 gets a subkey named "-1". A second call
  // for the same scheme replaces its GUID, which FollowsChangesBetweenRequests relies on.
  void SetSchemeGuid(int32_t scheme, const std::string& text) {
    platform_.fake_registry().PutString(
        RegistryRoot::kLocalMachine,
        std::string(paths::kSchemeBase) + "\\" + std::to_string(scheme), paths::kSchemeGuidValue,
        text);
  }

  // The default section of function 12 plus the shared option lists.
  void PutDefaults(const std::string& defaults, const std::string& extra_options = "") {
    // The extra options must come last: kOptions ends inside section Function12, so lines appended
    // after it join that section. The newline ends the last default, as the callers' strings have
    // none.
    platform_.files().Put(kDataFile, "[Default12]\n" + defaults + "\n" + kOptions + extra_options);
  }

  int32_t Read(int32_t count, ZELValueArray* values, int32_t scheme = kScheme) {
    *values = {1, 2, 3};  // must be emptied
    // With a new loader for each call, two reads in one test differ only through the state held in
    // platform_.
    CZELDefaultValueLoader loader(platform_);
    return loader.ReadDefaultValues(12, scheme, count, *values);
  }

 protected:
  TestPlatform platform_;
};

// In keys with two digits the first is the entry and the second the parameter: OSParam11=1 is
// parameter 1 of OS entry 1. General keys such as Param1 carry the parameter alone. The number
// found is an option position, looked up as ACOption for parameter 0 and as DCOption for later
// ones, so positions 2 and 1 give 15 and 11.
struct DefaultsCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  const char* defaults;  // body of section Default12
  // Parameters asked for. Named and general defaults return this many values, but a matching OS
  // entry returns two even for 0 or 1.
  int32_t count;
  // 1 for success, 0 for failure. A missing general position gives 0 with the values still filled
  // in, whereas a missing named position still gives 1.
  int32_t result;
  // 999 comes back for an option that is not there. A missing named or general position is itself
  // taken as 999, so ACOption999=7 turns the result into 7; a missing OS position is taken as 0.
  std::vector<uint32_t> values;
  const char* extra_options = "";  // appended to section Function12
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const DefaultsCase& c, std::ostream* os) { *os << c.name; }

class DefaultValuesTableTest : public DefaultValuesTest,
                               public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(DefaultValuesTableTest, Reads) {
  const DefaultsCase& c = GetParam();
  PutDefaults(c.defaults, c.extra_options);
  ZELValueArray values;
  // Not a fatal check, so the values are compared even if the result is wrong. They matter on
  // failure too: "Param1=1" with two parameters returns 0 and {999, 11}.
  EXPECT_EQ(Read(c.count, &values), c.result);
  EXPECT_EQ(values, c.values);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultValuesTableTest,
    ::testing::Values(
        // OS scheme entries.
        DefaultsCase{"OsEntry", "OSScheme0=3\nOSParam00=1\nOSParam01=0", 2, 1, {20, 10}},
        DefaultsCase{"OsEntryGivesTwoValuesForOneParameter",
                     "OSScheme0=3\nOSParam00=1\nOSParam01=0", 1, 1, {20, 10}},
        DefaultsCase{"OsEntryGivesTwoValuesForNoParameter",
                     "OSScheme0=3\nOSParam00=1\nOSParam01=0", 0, 1, {20, 10}},
        DefaultsCase{"OsEntryMissingPositionsAreZero", "OSScheme0=3", 2, 1, {100, 10}},
        DefaultsCase{"OsEntryPositionWithoutOption", "OSScheme0=3\nOSParam00=9\nOSParam01=2",
                     2, 1, {999, 12}},
        DefaultsCase{"FirstOsEntryWins",
                     "OSScheme0=5\nOSScheme1=3\nOSParam10=2\nOSParam11=1\n"
                     "OSScheme2=3\nOSParam20=3\nOSParam21=2\n"
                     "Scheme0=Bal\nParam00=3\nParam01=2\nParam0=3\nParam1=2",
                     2, 1, {15, 11}},
        DefaultsCase{"LastOsEntryIsNine", "OSScheme9=3\nOSParam90=2\nOSParam91=2", 2, 1,
                     {15, 12}},
        DefaultsCase{"NoOsEntryTen", "OSScheme10=3\nOSParam100=2\nParam0=1", 1, 1, {20}},
        // Named schemes.
        DefaultsCase{"NamedScheme",
                     "Scheme0=Perf\nParam00=3\nParam01=2\nScheme1=Bal\nParam10=2\nParam11=1\n"
                     "Param0=0\nParam1=0",
                     2, 1, {15, 11}},
        DefaultsCase{"NamedSchemeCountsParameters", "Scheme0=Bal\nParam00=2\nParam01=1", 1, 1,
                     {15}},
        DefaultsCase{"NamedSchemeMissingPositionsStillSucceed", "Scheme0=Bal", 2, 1,
                     {999, 999}},
        DefaultsCase{"NamedSchemeComparisonIsCaseSensitive",
                     "Scheme0=Lower\nParam00=2\nParam0=3", 1, 1, {13}},
        DefaultsCase{"NoNamedMatchFallsToGeneral",
                     "Scheme0=Perf\nParam00=2\nParam01=2\nParam0=1\nParam1=0", 2, 1, {20, 10}},
        DefaultsCase{"DashesEndTheNamedList",
                     "Scheme0=Perf\nScheme1=---\nScheme2=Bal\nParam20=2\nParam21=2\n"
                     "Param0=1\nParam1=0",
                     2, 1, {20, 10}},
        DefaultsCase{"AbsentFirstSchemeEndsTheNamedList",
                     "Scheme1=Bal\nParam10=2\nParam11=2\nParam0=1\nParam1=0", 2, 1, {20, 10}},
        // General defaults.
        DefaultsCase{"General", "Param0=2", 1, 1, {15}},
        DefaultsCase{"GeneralDcUsesDcOptions", "Param0=2\nParam1=2", 2, 1, {15, 12}},
        DefaultsCase{"GeneralMissingPosition", "", 1, 0, {999}},
        DefaultsCase{"GeneralMissingPositionReadsOption999", "", 1, 0, {7},
                     "ACOption999=7\n"},
        DefaultsCase{"GeneralExplicit999Fails", "Param0=999", 1, 0, {999}},
        DefaultsCase{"GeneralGoesOnAfterAMissingPosition", "Param1=1", 2, 0, {999, 11}},
        DefaultsCase{"GeneralLaterParametersUseDcOptions", "Param0=0\nParam1=0\nParam2=2", 3,
                     1, {100, 10, 12}},
        DefaultsCase{"GeneralNoParameters", "Param0=1", 0, 1, {}},
        // Option keys of any position, negative and beyond the first ones too.
        DefaultsCase{"PositionThirtyOne", "Param0=31\nParam1=31", 2, 1, {31, 131},
                     "ACOption31=31\nDCOption31=131\n"},
        DefaultsCase{"PositionThirtyTwo", "Param0=32\nParam1=32", 2, 1, {32, 132},
                     "ACOption32=32\nDCOption32=132\n"},
        DefaultsCase{"NegativePosition", "Param0=-1", 1, 1, {77}, "ACOption-1=77\n"},
        DefaultsCase{"NamedSchemeThirdParameter",
                     "Scheme0=Bal\nParam00=1\nParam01=1\nParam02=2", 3, 1, {20, 11, 12}}),
    [](const ::testing::TestParamInfo<DefaultsCase>& info) { return info.param.name; });
// clang-format on

// Every way of not getting the scheme's friendly name: no values at all, even
// though an OS scheme entry for the scheme is there.
struct FailureCase {
  const char* name;
  // Runs after the data file is written and before Read. It gets the fixture for SetSchemeGuid and
  // the platform for direct access to the fakes.
  std::function<void(DefaultValuesTest&, FakePlatform&)> breakage;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DefaultValuesFailureTest : public DefaultValuesTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DefaultValuesFailureTest, FailsWithEmptyOutput) {
  // The OS entry would give {20, 10} and the general defaults {20, 11}, so an empty list shows
  // that the missing name stopped the search before either was used.
  PutDefaults("OSScheme0=3\nOSParam00=1\nOSParam01=0\nParam0=1\nParam1=1");
  GetParam().breakage(*this, platform_);
  ZELValueArray values;
  EXPECT_EQ(Read(2, &values), 0);
  EXPECT_THAT(values, IsEmpty());
  // A library that was loaded must be released on the failing paths as well. Comparing the two
  // counts also fits the cases that end before any load.
  EXPECT_EQ(platform_.fake_power().loads, platform_.fake_power().unloads);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Breakages, DefaultValuesFailureTest,
    ::testing::Values(
        FailureCase{"NoSchemeGuidValue",
                    [](DefaultValuesTest&, FakePlatform& p) {
                      std::unique_ptr<platform::RegistryKey> key;
                      // The subkey "3" here and in the next case is kScheme written out, so it has
                      // to change along with that constant.
                      ASSERT_EQ(p.registry().OpenKey(RegistryRoot::kLocalMachine,
                                                     FromUtf8(std::string(paths::kSchemeBase) +
                                                              "\\3"),
                                                     platform::KeyAccess::kAllAccess, &key),
                                platform::WinError::kSuccess);
                      // The key itself stays, which sets this apart from SchemeWithoutKeyFails,
                      // where the whole subkey is absent.
                      ASSERT_EQ(p.registry().DeleteValue(*key, FromUtf8(paths::kSchemeGuidValue)),
                                platform::WinError::kSuccess);
                    }},
        FailureCase{"SchemeGuidNotAString",
                    [](DefaultValuesTest&, FakePlatform& p) {
                      // The value exists under the right name and holds a little-endian 1, so its
                      // type is the reason for the failure.
                      p.fake_registry().PutValue(
                          RegistryRoot::kLocalMachine, std::string(paths::kSchemeBase) + "\\3",
                          paths::kSchemeGuidValue, platform::ValueType::kDword, {1, 0, 0, 0});
                    }},
        FailureCase{"GuidInBraces",
                    [](DefaultValuesTest& t, FakePlatform&) {
                      // The same GUID as kBalancedGuid, so the braces alone make the difference.
                      t.SetSchemeGuid(kScheme, "{381b4222-f694-41f0-9685-ff5bb260df2e}");
                    }},
        FailureCase{"GuidTooShort",
                    [](DefaultValuesTest& t, FakePlatform&) {
                      t.SetSchemeGuid(kScheme, "381b4222");
                    }},
        FailureCase{"NoPowerLibrary",
                    [](DefaultValuesTest&, FakePlatform& p) { p.fake_power().available = false; }},
        FailureCase{"NoFriendlyName",
                    [](DefaultValuesTest&, FakePlatform& p) { p.fake_power().names.clear(); }},
        FailureCase{"FriendlyNameTooLong",
                    [](DefaultValuesTest&, FakePlatform& p) {
                      // One character more than LongestFriendlyNameStillMatches accepts; the two
                      // tests hold the limit at 255 from both sides.
                      p.fake_power().names[kBalancedGuid] = std::string(256, 'n');
                    }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });
// clang-format on

TEST_F(DefaultValuesTest, SchemeWithoutKeyFails) {
  // The OS entry would match scheme 7, but the fixture registered a GUID for scheme 3 alone.
  PutDefaults("OSScheme0=7\nParam0=1");
  ZELValueArray values;
  EXPECT_EQ(Read(1, &values, 7), 0);
  EXPECT_THAT(values, IsEmpty());
  // The GUID is needed before the power library is of use, so without it no load takes place.
  EXPECT_EQ(platform_.fake_power().loads, 0);
}

TEST_F(DefaultValuesTest, LongestFriendlyNameStillMatches) {
  // There is no Param0 to fall back on, so a name cut even one character short would miss the
  // named scheme and make the read return 0.
  const std::string name(255, 'n');
  platform_.fake_power().names[kBalancedGuid] = name;
  platform_.files().Put(kStringsFile, "[Scheme]\nLong=" + name + "\n");
  PutDefaults("Scheme0=Long\nParam00=2");
  ZELValueArray values;
  EXPECT_EQ(Read(1, &values), 1);
  EXPECT_THAT(values, ElementsAre(15u));
}

// Whether a named scheme's text and the friendly name are the same name is
// the platform's answer, not an equality of code units.
TEST_F(DefaultValuesTest, NamedSchemesAreComparedAsThePlatformComparesNames) {
  // A precomposed friendly name; the strings file has a combining accent.
  platform_.fake_power().names[kBalancedGuid] = "Caf\xC3\xA9";
  // The text starts with a UTF-8 byte order mark. Its name ends in an "e" followed by the
  // combining acute accent U+0301, while the friendly name uses the single character U+00E9.
  platform_.files().Put(kStringsFile, "\xEF\xBB\xBF[Scheme]\nCafe=Cafe\xCC\x81\n");
  PutDefaults("Scheme0=Cafe\nParam00=2\nParam0=1");
  ZELValueArray values;
  EXPECT_EQ(Read(1, &values), 1);
  EXPECT_THAT(values, ElementsAre(20u));  // not equal code units: the general default

  // Neither name changes, so the step from 20 to 15 comes from the comparison alone.
  platform_.fake_collation().equal_pairs = {{"Caf\xC3\xA9", "Cafe\xCC\x81"}};
  EXPECT_EQ(Read(1, &values), 1);
  EXPECT_THAT(values, ElementsAre(15u));  // the platform says equal: the named scheme
}

// Fills the whole buffer without a terminator and reports more bytes than it
// has: the name must be cut at 255 characters, never read past the buffer.
class UnterminatedNamePower : public platform::Power {
 public:
  std::unique_ptr<platform::PowerLibrary> LoadPowerLibrary() override {
    class Library : public platform::PowerLibrary {
     public:
      platform::WinError ReadFriendlyName(const platform::Guid&, uint8_t* buffer,
                                          uint32_t* buffer_bytes) override {
        // Writes UTF-16 "n" characters, low byte first: a 4-byte buffer gets n, 0, n, 0. The loop
        // must finish before the size is raised, or it would write past the buffer itself.
        for (uint32_t i = 0; i < *buffer_bytes; ++i) buffer[i] = (i % 2 == 0) ? 'n' : 0;
        *buffer_bytes += 88;
        // Reports success in spite of the enlarged size, so the caller has to limit the length by
        // its own buffer.
        return platform::WinError::kSuccess;
      }
    };
    return std::make_unique<Library>();
  }
};

TEST_F(DefaultValuesTest, UnterminatedFriendlyNameIsCut) {
  UnterminatedNamePower power;
  platform_.power_override = &power;
  // The scheme text has exactly 255 characters, so the match fails if the friendly name is cut
  // anywhere else.
  platform_.files().Put(kStringsFile, "[Scheme]\nLong=" + std::string(255, 'n') + "\n");
  PutDefaults("Scheme0=Long\nParam00=2");
  ZELValueArray values;
  EXPECT_EQ(Read(1, &values), 1);
  EXPECT_THAT(values, ElementsAre(15u));
}

// Entry 0 belongs to scheme 3 and must be passed over. Entry 1 holds -1, and its positions 2 and 1
// give 15 and 11.
TEST_F(DefaultValuesTest, NegativeSchemeMatchesItsOsEntry) {
  SetSchemeGuid(-1, kBalancedGuid);
  PutDefaults("OSScheme0=3\nOSParam00=3\nOSScheme1=-1\nOSParam10=2\nOSParam11=1");
  ZELValueArray values;
  EXPECT_EQ(Read(2, &values, -1), 1);
  EXPECT_THAT(values, ElementsAre(15u, 11u));
}

TEST_F(DefaultValuesTest, NoModuleEntryMeansNoNamedScheme) {
  platform_.fake_resources().RemoveEntry(4);
  // Without entry 4 the path stays relative, so PutDefaults, which writes to the absolute path, is
  // of no use here. The strings file is not reached either, so Bal has no text to match and its 15
  // is not chosen.
  platform_.files().Put("data\\data.ini",
                        std::string("[Default12]\nScheme0=Bal\nParam00=2\nParam0=1\n") + kOptions);
  ZELValueArray values;
  EXPECT_EQ(Read(1, &values), 1);
  EXPECT_THAT(values, ElementsAre(20u));  // the general default, from the relative file
}

TEST_F(DefaultValuesTest, ReadsEntryThreeFile) {
  platform_.fake_resources().SetEntry(3, "data\\defaults.ini");
  // Reading this file would give 20. The 44 below shows that both the position and the option list
  // come from entry 3's file.
  PutDefaults("Param0=1");  // entry 1's file: not the one to read
  platform_.files().Put("C:\\Tools\\data\\defaults.ini",
                        "[Default12]\nParam0=2\n[Function12]\nACOption2=44\n");
  ZELValueArray values;
  EXPECT_EQ(Read(1, &values), 1);
  EXPECT_THAT(values, ElementsAre(44u));

  // With the entry gone a built-in name, data\default.txt, takes its place. The two earlier files
  // still exist, so 55 can only come from the new one.
  platform_.fake_resources().RemoveEntry(3);
  platform_.files().Put("C:\\Tools\\data\\default.txt",
                        "[Default12]\nParam0=1\n[Function12]\nACOption1=55\n");
  EXPECT_EQ(Read(1, &values), 1);
  EXPECT_THAT(values, ElementsAre(55u));
}

TEST_F(DefaultValuesTest, FollowsChangesBetweenRequests) {
  PutDefaults("Scheme0=Bal\nParam00=2\nParam0=1");
  ZELValueArray values;
  ASSERT_EQ(Read(1, &values), 1);
  EXPECT_THAT(values, ElementsAre(15u));

  // The operating system renames the scheme: the named entry no longer applies.
  platform_.fake_power().names[kBalancedGuid] = "Renamed";
  ASSERT_EQ(Read(1, &values), 1);
  EXPECT_THAT(values, ElementsAre(20u));

  // The strings file follows the new name.
  platform_.files().Put(kStringsFile, "[Scheme]\nBal=Renamed\n");
  ASSERT_EQ(Read(1, &values), 1);
  EXPECT_THAT(values, ElementsAre(15u));

  // The scheme now stands for another OS scheme, which has no name.
  SetSchemeGuid(kScheme, "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c");
  // Param0=1 is still in the data file, yet the general default is not used, because a scheme
  // without a friendly name fails first.
  EXPECT_EQ(Read(1, &values), 0);

  // The power library is loaded and released for each request.
  EXPECT_EQ(platform_.fake_power().loads, 4);
  // Four reads, four releases: the last read failed for want of a name, but it had already loaded
  // the library.
  EXPECT_EQ(platform_.fake_power().unloads, 4);
}

// Within a call the answer for each named scheme is asked once per scheme
// and name: every request still gets the answer for its own names, and
// another scheme (another friendly name) its own.
TEST_F(DefaultValuesTest, NamesComparedInOneCallAnswerPerNameAndScheme) {
  constexpr char kPerformanceGuid[] = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
  constexpr int32_t kOtherScheme = 4;
  SetSchemeGuid(kOtherScheme, kPerformanceGuid);
  platform_.fake_power().names[kPerformanceGuid] = "High performance";
  platform_.files().Put(kStringsFile,
                        "[Scheme]\nBal=Balanced\nPerf=High performance\nAlias=BALANCED\n");
  platform_.fake_collation().equal_pairs = {{"BALANCED", "Balanced"}};
  PutDefaults("Scheme0=Perf\nParam00=3\nScheme1=Alias\nParam10=2\nParam0=1",
              "[Default13]\nScheme0=Perf\nParam00=0\nScheme1=Bal\nParam10=1\nParam0=2\n"
              "[Function13]\nACOption0=200\nACOption1=201\nACOption2=202\n");
  platform::CallMemo memo;
  platform_.set_call_memo(&memo);
  auto read = [&](uint32_t id, int32_t scheme) {
    ZELValueArray values;
    CZELDefaultValueLoader loader(platform_);
    EXPECT_EQ(1, loader.ReadDefaultValues(id, scheme, 1, values)) << id << " " << scheme;
    return values;
  };
  EXPECT_THAT(read(12, kScheme), ElementsAre(15u));        // Alias: held equal
  EXPECT_THAT(read(13, kScheme), ElementsAre(201u));       // Bal: the same text
  EXPECT_THAT(read(12, kScheme), ElementsAre(15u));        // Alias again
  EXPECT_THAT(read(12, kOtherScheme), ElementsAre(13u));   // Perf names scheme 4
  EXPECT_THAT(read(13, kOtherScheme), ElementsAre(200u));  // and does so for 13 too
  EXPECT_THAT(read(13, kScheme), ElementsAre(201u));
  platform_.set_call_memo(nullptr);
}

// Readers keep their working text between requests, one reader at a time:
// readers alive together, and threads reading at once, each get the answers
// of a reader alone.
TEST(DefaultValuesTogether, ReadersAliveTogetherAnswerAsAlone) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      TestPlatform platform;
      platform.fake_registry().PutString(RegistryRoot::kLocalMachine,
                                         std::string(paths::kSchemeBase) + "\\3",
                                         paths::kSchemeGuidValue, kBalancedGuid);
      platform.fake_power().names[kBalancedGuid] = "Balanced";
      platform.files().Put(kStringsFile, "[Scheme]\nOther=Other\nBal=Balanced\n");
      // Thread t's function 12 takes position t by its named scheme; its
      // function 13 has no default.
      platform.files().Put(kDataFile,
                           "[Default12]\nScheme0=Other\nScheme1=Bal\nParam10=" + std::to_string(t) +
                               "\n[Function12]\nACOption" + std::to_string(t) + "=" +
                               std::to_string(100 + t) + "\n[Default13]\nScheme0=Other\n");
      for (int round = 0; round < kRounds; ++round) {
        CZELDefaultValueLoader outer(platform);
        ZELValueArray first, second;
        const int32_t first_result = outer.ReadDefaultValues(12, kScheme, 1, first);
        {
          CZELDefaultValueLoader inner(platform);
          if (inner.ReadDefaultValues(13, kScheme, 1, second) != 0 || second != ZELValueArray{999})
            ++wrong[t];
        }
        if (first_result != 1 || first != ZELValueArray{static_cast<uint32_t>(100 + t)} ||
            outer.ReadDefaultValues(12, kScheme, 1, first) != 1 ||
            first != ZELValueArray{static_cast<uint32_t>(100 + t)})
          ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::vector<int>(kThreads, 0), wrong);
}

}  // namespace
}  // namespace dezodi
