// The exports, compiled into the test process, over the in-memory platform.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "dezodi/dezodi.h"
#include "frame/library_state_test_helper.h"
#include "platform/text.h"
#include "registry/registry_paths.h"
#include "support/fake_platform.h"

namespace dezodi {
namespace {

using platform::RegistryRoot;
using testing::FakePlatform;

// Both files sit below C:\Tools, where the fake module places the library at first.
// OneCallLooksUpTheSchemeAndTheFilesOnce moves the library and needs its own copies elsewhere.
constexpr char kDataFile[] = "C:\\Tools\\data\\data.ini";
constexpr char kStringsFile[] = "C:\\Tools\\en-US\\ZELStrings.ini";
using paths::kPolicyBase;
using paths::kSchemeBase;
constexpr char kActiveKey[] = "SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes";
constexpr char kBalanced[] = "381b4222-f694-41f0-9685-ff5bb260df2e";
constexpr char kSaver[] = "a1841308-3541-4fab-bc81-f71556f20b4a";

// Function 3 switches AC/DC between two options, function 7 is a select
// on/off function whose parameters are common to all schemes.
constexpr char kData[] =
    "[Function7]\r\nEnable=1\r\nType=1\r\nGroup=2\r\nFlag=1\r\nACCount=2\r\n"
    "ACOption0=0\r\nACOption1=1\r\n"
    "[Function3]\r\nEnable=1\r\nType=2\r\nGroup=4\r\nFlag=0\r\n"
    "ACCount=2\r\nACLabel0=LOW\r\nACOption0=10\r\nACLabel1=HIGH\r\nACOption1=20\r\n"
    "DCCount=2\r\nDCLabel0=LOW\r\nDCOption0=10\r\nDCLabel1=HIGH\r\nDCOption1=20\r\n"
    "[Function9]\r\nEnable=0\r\nType=1\r\n"
    "[Default3]\r\nOSScheme0=2\r\nOSParam00=1\r\nOSParam01=0\r\nParam0=0\r\nParam1=1\r\n"
    "[Default7]\r\nParam0=1\r\n"
    "[Command3]\r\nCount=1\r\nId0=100\r\nParam00=0\r\nParam01=1\r\nEvent0=5\r\nState0=6\r\n"
    "Flag0=7\r\n"
    "[Command7]\r\nCount=1\r\nId0=200\r\nParam00=0\r\nParam01=1\r\n";

constexpr char kStrings[] =
    "[Function]\r\nFunctionName3=Brightness\r\nFunctionName7=Lid\r\n"
    "[Label]\r\nLOW=Low\r\nHIGH=High\r\n";

// The exports are plain functions over one shared library state, so each test gets a fresh
// platform swapped into that state and has it swapped out again afterwards. Tests prepare and
// inspect the fakes through platform_ while the exports work on the same object.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto platform = std::make_unique<FakePlatform>();
    // The raw pointer is taken before the object is moved into the library state, which owns it
    // from then on.
    platform_ = platform.get();
    // Cleared so that it is InitDEZODI that adds the string table, as
    // StringTableIsReachableOnlyAfterInit checks.
    platform_->fake_resources().set_added(false);
    platform_->files().Put(kDataFile, kData);
    platform_->files().Put(kStringsFile, kStrings);
    auto& reg = platform_->fake_registry();
    reg.PutString(RegistryRoot::kLocalMachine, std::string(kSchemeBase) + "\\2", "SchemeGUID",
                  kBalanced);
    reg.PutString(RegistryRoot::kLocalMachine, std::string(kSchemeBase) + "\\5", "SchemeGUID",
                  kSaver);
    reg.PutString(RegistryRoot::kLocalMachine, kActiveKey, "ActivePowerScheme", kBalanced);
    platform_->fake_power().names[kBalanced] = "Balanced";
    platform_->fake_power().names[kSaver] = "Power saver";
    LibraryStateTestHelper::Reload(std::move(platform));
    // Has to follow Reload, because it acts on the platform just installed; run earlier, it would
    // prepare the previous one.
    InitDEZODI();
  }

  // Gives up the test's platform, so platform_ must not be used after this.
  void TearDown() override { LibraryStateTestHelper::Reload(); }

  testing::FakeRegistry& registry() { return platform_->fake_registry(); }

  // A value that is missing fails the test at once, and the odd start value then shows in the
  // caller's comparison as well.
  uint32_t UserDword(const std::string& key, const std::string& name) {
    uint32_t value = 0xDEADBEEF;
    EXPECT_TRUE(registry().GetDword(RegistryRoot::kCurrentUser,
                                    std::string(kPolicyBase) + "\\" + key, name, &value))
        << key << " " << name;
    return value;
  }

  // Not owned: the library state holds the object.
  FakePlatform* platform_ = nullptr;
};

TEST_F(ExportsTest, LastErrorIsAlwaysZero) {
  EXPECT_EQ(0, ZEL_err_GetLastError());
  uint32_t type = 0;
  // Two lookups that fail, one answering 0 and one -1, so that the check after them would see an
  // error code if failures left one.
  EXPECT_EQ(0, ZEL_func_GetFunctionType(12345, &type));
  EXPECT_EQ(-1, ZEL_func_GetParameterCount(12345));
  EXPECT_EQ(0, ZEL_err_GetLastError());
}

TEST_F(ExportsTest, StringTableIsReachableOnlyAfterInit) {
  // SetUp has already called InitDEZODI on its own platform, so a second one is installed to look
  // at the state before that call.
  auto platform = std::make_unique<FakePlatform>();
  platform->fake_resources().set_added(false);
  platform->files().Put(kDataFile, kData);
  platform->files().Put(kStringsFile, kStrings);
  FakePlatform* raw = platform.get();
  LibraryStateTestHelper::Reload(std::move(platform));
  // Without the string table entry 4 the files are looked for by relative
  // name, which this platform does not have: no functions.
  EXPECT_EQ(0, ZEL_func_GetFunctionCount());
  EXPECT_FALSE(raw->fake_resources().added());
  InitDEZODI();
  EXPECT_TRUE(raw->fake_resources().added());
}

TEST_F(ExportsTest, FunctionCountAsFirstCallLoadsTheManagerOnce) {
  // Neither InitDEZODI nor the two command calls below need the function definitions, so the
  // manager is not there until a function call asks for it.
  EXPECT_FALSE(LibraryStateTestHelper::HasFunctionManager());
  EXPECT_EQ(-1, ZEL_cmd_RepairRegistry(0));
  EXPECT_EQ(2, ZEL_cmd_GetActiveScheme());
  EXPECT_FALSE(LibraryStateTestHelper::HasFunctionManager());

  EXPECT_EQ(2, ZEL_func_GetFunctionCount());
  EXPECT_TRUE(LibraryStateTestHelper::HasFunctionManager());

  // Never reloaded: a changed definition file shows only in the listing.
  platform_->files().Put(kDataFile, std::string(kData) + "[Function11]\r\nEnable=1\r\nType=1\r\n");
  // The count comes from the definitions loaded at the first call, while GetFunctionIDs reads the
  // file afresh. Function 11 is therefore listed, yet asking for its parameters fails.
  EXPECT_EQ(2, ZEL_func_GetFunctionCount());
  // The 99 must be gone afterwards: the array is replaced, not appended to.
  ZELValueArray ids = {99};
  EXPECT_EQ(1, ZEL_func_GetFunctionIDs(ids));
  EXPECT_EQ((ZELValueArray{7, 3, 11}), ids);
  EXPECT_EQ(-1, ZEL_func_GetParameterCount(11));
}

TEST_F(ExportsTest, FunctionNameNeedsRoomForTheTerminator) {
  ZELCHAR buffer[16];
  // The fill shows whether a refused call touched the buffer.
  for (auto& c : buffer) c = u'#';
  const ZELString name = Widen("Brightness");  // 10 characters
  // Ten characters plus the terminator need 11 places. With 10 the call refuses and does not cut
  // the name short.
  EXPECT_EQ(0, ZEL_func_GetFunctionName(3, buffer, 10));
  EXPECT_EQ(u'#', buffer[0]);
  EXPECT_EQ(0, ZEL_func_GetFunctionName(3, buffer, 0));
  EXPECT_EQ(0, ZEL_func_GetFunctionName(4, buffer, 16));
  EXPECT_EQ(u'#', buffer[0]);
  EXPECT_EQ(1, ZEL_func_GetFunctionName(3, buffer, 11));
  EXPECT_EQ(name, ZELString(buffer));
  EXPECT_EQ(0, ZEL_func_GetFunctionName(3, nullptr, 11));
}

TEST_F(ExportsTest, DescriptorOutputsAreWrittenOnlyOnSuccess) {
  // 77 is no value that kData defines for these fields, so finding it again proves that nothing
  // was written.
  uint32_t type = 77, group = 77, flag = 77;
  EXPECT_EQ(0, ZEL_func_GetFunctionType(9, &type));  // disabled: missing
  EXPECT_EQ(0, ZEL_func_GetFunctionGroup(9, &group));
  EXPECT_EQ(0, ZEL_func_GetFunctionFlag(9, &flag));
  EXPECT_EQ(77u, type);
  EXPECT_EQ(77u, group);
  EXPECT_EQ(77u, flag);
  EXPECT_EQ(1, ZEL_func_GetFunctionType(3, &type));
  EXPECT_EQ(1, ZEL_func_GetFunctionGroup(3, &group));
  EXPECT_EQ(1, ZEL_func_GetFunctionFlag(7, &flag));
  EXPECT_EQ(2u, type);
  EXPECT_EQ(4u, group);
  EXPECT_EQ(1u, flag);
  EXPECT_EQ(0, ZEL_func_GetFunctionType(3, nullptr));
  EXPECT_EQ(0, ZEL_func_GetFunctionGroup(3, nullptr));
  EXPECT_EQ(0, ZEL_func_GetFunctionFlag(3, nullptr));
}

TEST_F(ExportsTest, ParameterCountAndMissingIdentifiers) {
  // Function 3 has a value for AC and one for DC; function 7 has a single value.
  EXPECT_EQ(2, ZEL_func_GetParameterCount(3));
  EXPECT_EQ(1, ZEL_func_GetParameterCount(7));
  EXPECT_EQ(-1, ZEL_func_GetParameterCount(9));
  ZELValueArray values = {1, 2};
  EXPECT_EQ(0, ZEL_func_GetParameters(9, 2, values));
  EXPECT_EQ(0, ZEL_func_GetDefaultParameters(9, 2, values));
  EXPECT_EQ(0, ZEL_func_SetParameters(9, 2, values));
  // The calls for a missing function leave the caller's array as it was, neither cleared nor
  // resized.
  EXPECT_EQ((ZELValueArray{1, 2}), values);
  ZELStringArray labels = {Widen("keep")};
  EXPECT_EQ(0, ZEL_func_GetLabels(9, 0, labels));
  EXPECT_EQ(1u, labels.size());
}

TEST_F(ExportsTest, LabelsOptionsAndParam2Index) {
  ZELStringArray labels = {Widen("old")};
  ZELValueArray options = {42};
  // The second argument picks the side: 0 for AC, 1 for DC.
  EXPECT_EQ(1, ZEL_func_GetLabels(3, 1, labels));
  EXPECT_EQ((ZELStringArray{Widen("Low"), Widen("High")}), labels);
  EXPECT_EQ(1, ZEL_func_GetOptions(3, 0, options));
  EXPECT_EQ((ZELValueArray{10, 20}), options);
  // The answer is the position, not the option: 20 is ACOption1, so 1.
  EXPECT_EQ(1, ZEL_func_Param2Index(3, 0, 20));
  EXPECT_EQ(-1, ZEL_func_Param2Index(3, 0, 30));
  // The select kind has no options.
  options = {5};
  EXPECT_EQ(0, ZEL_func_GetOptions(7, 0, options));
  EXPECT_EQ((ZELValueArray{5}), options);
  // ACOption0=0 is in the file, but the select kind takes no options from it, so even 0 is not
  // found.
  EXPECT_EQ(-1, ZEL_func_Param2Index(7, 0, 0));
}

TEST_F(ExportsTest, Param2IndexFindsTheFirstOfEqualOptions) {
  platform_->files().Put(kDataFile,
                         "[Function4]\r\nEnable=1\r\nType=2\r\nACCount=3\r\nACOption0=1\r\n"
                         "ACOption1=8\r\nACOption2=8\r\n");
  // Options 1, 8, 8: positions 1 and 2 both match and the lower one is answered. The replaced file
  // is the one in force, since no call before this has loaded the definitions.
  EXPECT_EQ(1, ZEL_func_Param2Index(4, 0, 8));
  EXPECT_EQ(-1, ZEL_func_Param2Index(4, 1, 0));  // no DC options
}

TEST_F(ExportsTest, GetCommandKeepsTheCallersSizeField) {
  ASSERT_EQ(2, ZEL_cmd_GetCommandCount(2));
  tag_ZELCOMMAND records[3];
  // Fills the records with a pattern so that each field the call leaves alone can be recognized.
  std::memset(records, 0xAB, sizeof records);
  ASSERT_EQ(1, ZEL_cmd_GetCommand(2, records));
  EXPECT_EQ(0xABABABABu, records[0].Size);
  EXPECT_EQ(0xABABABABu, records[1].Size);
  EXPECT_EQ(100u, records[0].Id);  // function 3 before function 7
  EXPECT_EQ(200u, records[1].Id);
  // The array has room for three but the list holds two. The call is not told the array's size, so
  // the caller has to make it large enough, for instance from GetCommandCount.
  EXPECT_EQ(0xABABABABu, records[2].Id);  // nothing past the list
  EXPECT_EQ(0, ZEL_cmd_GetCommand(2, nullptr));
}

TEST_F(ExportsTest, GetCommandOnAnEmptyStoredListWritesNothing) {
  // A stored value of no bytes is a list of no commands and not a missing list. It still wins, so
  // nothing is generated and the count is 0, not -1.
  registry().PutValue(RegistryRoot::kLocalMachine, std::string(kSchemeBase) + "\\2", "cmd",
                      platform::ValueType::kBinary, {});
  EXPECT_EQ(0, ZEL_cmd_GetCommandCount(2));
  tag_ZELCOMMAND record;
  std::memset(&record, 0xAB, sizeof record);
  EXPECT_EQ(1, ZEL_cmd_GetCommand(2, &record));
  EXPECT_EQ(0xABABABABu, record.Id);
}

TEST_F(ExportsTest, DeleteRegistryAlwaysAnswersOne) {
  // The answer is 1 even while the machine-wide store refuses writes, so a caller cannot learn
  // from it whether anything was deleted.
  registry().DenyWrites(RegistryRoot::kLocalMachine, true);
  EXPECT_EQ(1, ZEL_cmd_DeleteRegistry());
  registry().DenyWrites(RegistryRoot::kLocalMachine, false);
  EXPECT_EQ(1, ZEL_cmd_DeleteRegistry());
}

TEST_F(ExportsTest, ActiveSchemeFromTheOperatingSystemsScheme) {
  EXPECT_EQ(2, ZEL_cmd_GetActiveScheme());
  registry().PutString(RegistryRoot::kLocalMachine, kActiveKey, "ActivePowerScheme", kSaver);
  EXPECT_EQ(5, ZEL_cmd_GetActiveScheme());
  // Compared exactly: another case does not match.
  std::string upper = kSaver;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (auto& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  registry().PutString(RegistryRoot::kLocalMachine, kActiveKey, "ActivePowerScheme", upper);
  EXPECT_EQ(-1, ZEL_cmd_GetActiveScheme());
  // The value exists but is not a string, which gives the same -1 as a GUID that no scheme has.
  registry().PutValue(RegistryRoot::kLocalMachine, kActiveKey, "ActivePowerScheme",
                      platform::ValueType::kDword, {1, 0, 0, 0});
  EXPECT_EQ(-1, ZEL_cmd_GetActiveScheme());
}

TEST_F(ExportsTest, ParametersPerSchemeAndCommon) {
  ZELValueArray values;
  // Scheme 2 matches an OS scheme entry: AC position 1, DC position 0.
  ASSERT_EQ(1, ZEL_func_GetParameters(3, 2, values));
  EXPECT_EQ((ZELValueArray{20, 10}), values);
  // Reading is enough to store: with nothing saved for the scheme, GetParameters writes the
  // defaults it answers to the user's store.
  EXPECT_EQ(20u, UserDword("2\\func3", "param0"));
  // Scheme 5 uses the general defaults.
  ASSERT_EQ(1, ZEL_func_GetDefaultParameters(3, 5, values));
  EXPECT_EQ((ZELValueArray{10, 20}), values);

  // Flag=1 makes function 7 common, so the scheme passed in has no part in the path.
  ASSERT_EQ(1, ZEL_func_SetParameters(7, 5, ZELValueArray{0}));
  EXPECT_EQ(0u, UserDword("func7", "param0"));  // common: no scheme in the path
  // Function 3 has two parameters, but the third value is stored too: SetParameters writes the
  // array at its full length.
  ASSERT_EQ(1, ZEL_func_SetParameters(3, 5, ZELValueArray{20, 20, 30}));
  EXPECT_EQ(30u, UserDword("5\\func3", "param2"));
}

// A request for a scheme with nothing stored generates, stores per user; the
// update copies into the machine-wide store, whose list then wins.
TEST_F(ExportsTest, RoadOfOneRequest) {
  ASSERT_EQ(2, ZEL_cmd_GetCommandCount(2));
  platform::ValueType type;
  std::vector<uint8_t> cmd;
  ASSERT_TRUE(registry().GetValue(RegistryRoot::kCurrentUser, std::string(kPolicyBase) + "\\2",
                                  "cmd", &type, &cmd));
  EXPECT_EQ(platform::ValueType::kBinary, type);
  // Two records of 36 bytes.
  ASSERT_EQ(72u, cmd.size());
  tag_ZELCOMMAND first;
  // Copied out because the byte vector need not be aligned for the record.
  std::memcpy(&first, cmd.data(), 36);
  // In the stored list Size is filled in, unlike in the records GetCommand hands out, where the
  // caller's field stays.
  EXPECT_EQ(36u, first.Size);
  EXPECT_EQ(100u, first.Id);
  EXPECT_EQ(20u, first.Param0);  // AC default of scheme 2
  EXPECT_EQ(10u, first.Param1);
  EXPECT_EQ(7u, first.Flag);
  EXPECT_EQ(5u, first.Event);
  EXPECT_EQ(6u, first.State);
  EXPECT_EQ(1u, UserDword("func7", "param0"));  // defaults saved per user

  ASSERT_EQ(1, ZEL_cmd_UpdateHKLM(2));
  std::vector<uint8_t> machine_cmd;
  ASSERT_TRUE(registry().GetValue(RegistryRoot::kLocalMachine, std::string(kSchemeBase) + "\\2",
                                  "cmd", &type, &machine_cmd));
  EXPECT_EQ(cmd, machine_cmd);

  // Now the stored list wins: other definitions change nothing and nothing
  // is written.
  platform_->files().Put(kDataFile, std::string(kData) + "[Command3]\r\nCount=5\r\n");
  // Counted after the update, so the two reads below must leave the number unchanged.
  int writes = registry().write_count();
  ASSERT_EQ(2, ZEL_cmd_GetCommandCount(2));
  tag_ZELCOMMAND records[2];
  ASSERT_EQ(1, ZEL_cmd_GetCommand(2, records));
  EXPECT_EQ(100u, records[0].Id);
  EXPECT_EQ(20u, records[0].Param0);
  EXPECT_EQ(writes, registry().write_count());
}

// A generation asks for the scheme's name and the files' places for every
// function; one call looks once, and the next call looks again.
TEST_F(ExportsTest, OneCallLooksUpTheSchemeAndTheFilesOnce) {
  // Scheme 5 has no OS scheme entry, so its friendly name has to be looked up for each function's
  // defaults. Two functions ask, yet the power library is loaded and unloaded once.
  ASSERT_EQ(2, ZEL_cmd_GetCommandCount(5));  // two functions, both from defaults
  EXPECT_EQ(1, platform_->fake_power().loads);
  EXPECT_EQ(1, platform_->fake_power().unloads);

  // Moved library, renamed scheme: the next call finds both.
  platform_->fake_module().library_path = "C:\\Moved\\DEZODI.dll";
  std::string moved_data = kData;
  // 12 is the length of "[Default3]" plus its line end, so the new keys land at the top of that
  // section.
  moved_data.insert(moved_data.find("[Default3]\r\n") + 12,
                    "Scheme0=SAVER\r\nParam00=1\r\nParam01=0\r\n");
  platform_->files().Put("C:\\Moved\\data\\data.ini", moved_data);
  platform_->files().Put("C:\\Moved\\en-US\\ZELStrings.ini",
                         std::string(kStrings) + "[Scheme]\r\nSAVER=Renamed\r\n");
  platform_->fake_power().names[kSaver] = "Renamed";
  ASSERT_EQ(1, ZEL_func_CreateCommands(5));
  // One more load than before. A name kept from the first call would leave this at 1, and the list
  // below would hold 10/20.
  EXPECT_EQ(2, platform_->fake_power().loads);
  std::vector<uint8_t> cmd;
  ASSERT_TRUE(registry().GetValue(RegistryRoot::kCurrentUser, std::string(kPolicyBase) + "\\5",
                                  "cmd", nullptr, &cmd));
  ASSERT_EQ(72u, cmd.size());
  tag_ZELCOMMAND first;
  std::memcpy(&first, cmd.data(), 36);
  EXPECT_EQ(20u, first.Param0);  // the named scheme's positions 1 and 0, not the general 0, 1
  EXPECT_EQ(10u, first.Param1);
}

TEST_F(ExportsTest, CreateCommandsFromUserOrMachineParameters) {
  // The reverse of the defaults, so that the two generations below give different records.
  ASSERT_EQ(1, ZEL_func_SetParameters(3, 5, ZELValueArray{20, 10}));
  ASSERT_EQ(1, ZEL_func_CreateCommandsCU(5));
  std::vector<uint8_t> cmd;
  ASSERT_TRUE(registry().GetValue(RegistryRoot::kCurrentUser, std::string(kPolicyBase) + "\\5",
                                  "cmd", nullptr, &cmd));
  ASSERT_EQ(72u, cmd.size());
  tag_ZELCOMMAND first;
  std::memcpy(&first, cmd.data(), 36);
  EXPECT_EQ(20u, first.Param0);
  EXPECT_EQ(10u, first.Param1);

  // The machine-wide store has no parameters: the defaults are used.
  ASSERT_EQ(1, ZEL_func_CreateCommands(5));
  ASSERT_TRUE(registry().GetValue(RegistryRoot::kCurrentUser, std::string(kPolicyBase) + "\\5",
                                  "cmd", nullptr, &cmd));
  std::memcpy(&first, cmd.data(), 36);
  EXPECT_EQ(10u, first.Param0);
  EXPECT_EQ(20u, first.Param1);
}

TEST_F(ExportsTest, CommandsFailWhenTheUserStoreRefusesWrites) {
  // A generated list has to be stored before it is answered, so calls that could compute it still
  // fail when that write is refused.
  registry().DenyWrites(RegistryRoot::kCurrentUser, true);
  EXPECT_EQ(-1, ZEL_cmd_GetCommandCount(2));
  tag_ZELCOMMAND record;
  EXPECT_EQ(0, ZEL_cmd_GetCommand(2, &record));
  EXPECT_EQ(0, ZEL_func_CreateCommands(2));
  EXPECT_EQ(0, ZEL_func_CreateCommandsCU(2));
}

TEST_F(ExportsTest, UpdateWithoutMachineWriteAccessFails) {
  // Generates the user's list while writes are still allowed, so that the refused machine-wide
  // copy is what makes the update fail.
  ASSERT_EQ(2, ZEL_cmd_GetCommandCount(2));
  registry().DenyWrites(RegistryRoot::kLocalMachine, true);
  EXPECT_EQ(0, ZEL_cmd_UpdateHKLM(2));
  EXPECT_FALSE(registry().GetValue(RegistryRoot::kLocalMachine, std::string(kSchemeBase) + "\\2",
                                   "cmd", nullptr, nullptr));
}

// A call whose scope does not commit answers its failure value, whatever its
// body answered; each call succeeds when its scope commits.
TEST_F(ExportsTest, AScopeThatDoesNotCommitGivesEachExportsFailureValue) {
  ZELValueArray values;
  ZELStringArray labels;
  tag_ZELCOMMAND records[4] = {};
  ZELCHAR name[64];
  uint32_t out = 0;
  struct Case {
    const char* name;
    std::function<int32_t()> call;
    int32_t failure;
  };
  // The rows share one platform and run in this order, so UpdateHKLM finds the list that the
  // GetCommandCount row stored. The lambdas capture the buffers above by reference, and those must
  // outlive the loop.
  const Case kCases[] = {
      {"GetCommandCount", [] { return ZEL_cmd_GetCommandCount(2); }, -1},
      {"GetCommand", [&] { return ZEL_cmd_GetCommand(2, records); }, 0},
      {"GetActiveScheme", [] { return ZEL_cmd_GetActiveScheme(); }, -1},
      {"UpdateHKLM", [] { return ZEL_cmd_UpdateHKLM(2); }, 0},
      {"GetFunctionCount", [] { return ZEL_func_GetFunctionCount(); }, 0},
      {"GetFunctionIDs", [&] { return ZEL_func_GetFunctionIDs(values); }, 0},
      {"GetFunctionName", [&] { return ZEL_func_GetFunctionName(3, name, 64); }, 0},
      {"GetFunctionType", [&] { return ZEL_func_GetFunctionType(3, &out); }, 0},
      {"GetParameterCount", [] { return ZEL_func_GetParameterCount(3); }, -1},
      {"GetParameters", [&] { return ZEL_func_GetParameters(3, 2, values); }, 0},
      {"SetParameters",
       [] {
         return ZEL_func_SetParameters(3, 5, ZELValueArray{10, 20});
       },
       0},
      {"GetDefaultParameters", [&] { return ZEL_func_GetDefaultParameters(3, 5, values); }, 0},
      {"GetLabels", [&] { return ZEL_func_GetLabels(3, 0, labels); }, 0},
      {"GetOptions", [&] { return ZEL_func_GetOptions(3, 0, values); }, 0},
      {"Param2Index", [] { return ZEL_func_Param2Index(3, 0, 20); }, -1},
      {"CreateCommands", [] { return ZEL_func_CreateCommands(2); }, 0},
      {"CreateCommandsCU", [] { return ZEL_func_CreateCommandsCU(2); }, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A plain run first proves that the call succeeds on its own. Without it, a row that fails for
    // another reason would pass the checks below.
    EXPECT_NE(c.failure, c.call());
    // kRetry has to come last. It uses up the three ends, while kFailed stops after one run, so
    // the next row's plain call starts with none left over.
    for (platform::ScopeEnd end : {platform::ScopeEnd::kFailed, platform::ScopeEnd::kRetry}) {
      // Three runs that all end so: the call gives up.
      registry().EndScopesWith({end, end, end});
      EXPECT_EQ(c.failure, c.call());
    }
  }
  registry().EndScopesWith({platform::ScopeEnd::kFailed});
  EXPECT_EQ(1, ZEL_cmd_DeleteRegistry());  // its constant, whatever happened
}

TEST_F(ExportsTest, ACallAskedToRunAgainRunsOnceMoreAndAnswersThatRun) {
  registry().EndScopesWith({platform::ScopeEnd::kRetry});
  int before = registry().scopes_begun();
  // The first run is thrown away and the second one commits, which makes two scopes for one call.
  EXPECT_EQ(2, ZEL_cmd_GetCommandCount(2));
  EXPECT_EQ(before + 2, registry().scopes_begun());
  // A failure is final: no run again.
  registry().EndScopesWith({platform::ScopeEnd::kFailed});
  before = registry().scopes_begun();
  EXPECT_EQ(-1, ZEL_cmd_GetCommandCount(2));
  // One scope and no second try, even though a second run would have committed.
  EXPECT_EQ(before + 1, registry().scopes_begun());
}

}  // namespace
}  // namespace dezodi
