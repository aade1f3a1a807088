// Hostile registry content and surroundings on the real POSIX hives, through
// the exports: values of the wrong type or size wherever one is read, scheme
// numbers and identifiers at their ends, deep and long key paths, a machine
// hive that may not be written, no home directory, hive files that are not
// hives. Each case has its documented answer; none may crash.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "frame/library_state_test_helper.h"
#include "platform/posix/hive_check.h"
#include "platform/text.h"
#include "reliability/hive_test_util.h"

namespace dezodi::reliability {
namespace {

namespace fs = std::filesystem;
using platform::KeyAccess;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;
using Bytes = std::vector<uint8_t>;

constexpr char kBalanced[] = "381b4222-f694-41f0-9685-ff5bb260df2e";
constexpr char kActiveKey[] = "SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes";
const std::string kUserScheme = SchemeKey(paths::kPolicyBase, 2);
const std::string kMachineScheme = SchemeKey(paths::kSchemeBase, 2);

// Terminated UTF-16LE text, as the registry stores strings.
Bytes Utf16z(const std::string& ascii) {
  Bytes out;
  for (char c : ascii) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

Bytes Records(uint32_t count, uint32_t size_field = 36) {
  Bytes out;
  for (uint32_t r = 0; r < count; ++r) {
    const uint32_t fields[9] = {size_field, 100 + r, r, r, 0, 0, 0, 0, 0};
    for (uint32_t f : fields)
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(f >> (8 * b)));
  }
  return out;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostileRegistryPosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A machine store as a host finds it: the maker key, scheme 2 with its
    // GUID, the active scheme and its friendly name.
    Put(RegistryRoot::kLocalMachine, paths::kMakerKey, "", ValueType::kString, Utf16z(""));
    Put(RegistryRoot::kLocalMachine, kMachineScheme, paths::kSchemeGuidValue, ValueType::kString,
        Utf16z(kBalanced));
    Put(RegistryRoot::kLocalMachine, kActiveKey, paths::kActiveSchemeValue, ValueType::kString,
        Utf16z(kBalanced));
    Put(RegistryRoot::kLocalMachine, std::string(kActiveKey) + "\\" + kBalanced, "FriendlyName",
        ValueType::kString, Utf16z("Balanced"));
    Load();
  }
  void TearDown() override { LibraryStateTestHelper::Reload(); }

  void Load(const std::string& data = kData, const std::string& strings = kStrings) {
    LibraryStateTestHelper::Reload(std::make_unique<HiveTestPlatform>(data, strings));
    InitDEZODI();
  }

  // Writes a value through a registry of its own, as another program would.
  void Put(RegistryRoot root, const std::string& path, const std::string& name, ValueType type,
           const Bytes& data) {
    auto platform = platform::NewPlatform();
    std::unique_ptr<platform::RegistryKey> key;
    ASSERT_EQ(WinError::kSuccess,
              platform->registry().CreateKey(root, Widen(path), KeyAccess::kAllAccess, &key));
    ASSERT_EQ(WinError::kSuccess,
              platform->registry().SetValue(*key, Widen(name), type, data.data(),
                                            static_cast<uint32_t>(data.size())));
  }
  std::optional<StoredValue> Get(RegistryRoot root, const std::string& path,
                                 const std::string& name) {
    auto platform = platform::NewPlatform();
    return ReadStored(platform->registry(), root, path, name);
  }

  ZELValueArray Parameters(uint32_t id, int32_t scheme, int32_t expected_result = 1) {
    ZELValueArray values = {0xDEAD};
    EXPECT_EQ(expected_result, ZEL_func_GetParameters(id, scheme, values));
    return values;
  }

  ScratchDir dir_{"hostile-registry"};
  ScopedEnv registry_dir_{"DEZODI_REGISTRY_DIR", dir_.path().c_str()};
  ScopedEnv writable_{"DEZODI_MACHINE_HIVE_READONLY", nullptr};
};

struct ValueCase {
  const char* name;
  ValueType type;
  Bytes data;
};

// A parameter value that is not a 4-byte REG_DWORD cannot be read: the
// function falls back to its defaults (10 and 20 here) and saves them for
// the user; the bad machine value stays.
TEST_F(HostileRegistryPosixTest, ParameterValuesOfTheWrongTypeOrSizeGiveTheDefaults) {
  const ValueCase cases[] = {
      {"string of one digit", ValueType::kString, Utf16z("5")},
      {"expandable string", ValueType::kExpandString, Utf16z("5")},
      {"multi-string", ValueType::kMultiString, Utf16z("5")},
      {"binary of 4 bytes", ValueType::kBinary, {55, 0, 0, 0}},
      {"big-endian dword", ValueType::kDwordBigEndian, {0, 0, 0, 55}},
      {"qword", ValueType::kQword, {55, 0, 0, 0, 0, 0, 0, 0}},
      {"dword of 3 bytes", ValueType::kDword, {55, 0, 0}},
      {"dword of 5 bytes", ValueType::kDword, {55, 0, 0, 0, 0}},
      {"dword of no bytes", ValueType::kDword, {}},
      {"unknown type", static_cast<ValueType>(0x12345678), {55, 0, 0, 0}},
  };
  const std::string key = kMachineScheme + "\\func3";
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    Put(RegistryRoot::kLocalMachine, key, "param0", c.type, c.data);
    Put(RegistryRoot::kLocalMachine, key, "param1", ValueType::kDword, {77, 0, 0, 0});
    EXPECT_EQ((ZELValueArray{10, 20}), Parameters(3, 2));
    EXPECT_EQ(Dword(10), Get(RegistryRoot::kCurrentUser, kUserScheme + "\\func3", "param0"));
    EXPECT_EQ((StoredValue{c.type, c.data}), Get(RegistryRoot::kLocalMachine, key, "param0"));
  }
  // The control: a proper value is read.
  Put(RegistryRoot::kLocalMachine, key, "param0", ValueType::kDword, {55, 0, 0, 0});
  EXPECT_EQ((ZELValueArray{55, 77}), Parameters(3, 2));
}

// The update copies only 4-byte REG_DWORD parameters; the machine's old
// value stays in place of anything else.
TEST_F(HostileRegistryPosixTest, UpdateLeavesParametersOfTheWrongTypeUncopied) {
  const ValueCase cases[] = {
      {"string", ValueType::kString, Utf16z("5")},
      {"qword", ValueType::kQword, {5, 0, 0, 0, 0, 0, 0, 0}},
      {"dword of 2 bytes", ValueType::kDword, {5, 0}},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    Put(RegistryRoot::kLocalMachine, kMachineScheme + "\\func3", "param0", ValueType::kDword,
        {55, 0, 0, 0});
    Put(RegistryRoot::kCurrentUser, kUserScheme + "\\func3", "param0", c.type, c.data);
    Put(RegistryRoot::kCurrentUser, kUserScheme + "\\func3", "param1", ValueType::kDword,
        {66, 0, 0, 0});
    EXPECT_EQ(1, ZEL_cmd_UpdateHKLM(2));
    EXPECT_EQ(Dword(55), Get(RegistryRoot::kLocalMachine, kMachineScheme + "\\func3", "param0"));
    EXPECT_EQ(Dword(66), Get(RegistryRoot::kLocalMachine, kMachineScheme + "\\func3", "param1"));
  }
}

struct CommandCase {
  const char* name;
  ValueType type;
  Bytes data;
  int32_t count;  // what ZEL_cmd_GetCommandCount answers
};

// A stored list is taken whatever its type, when it is at most 4096 bytes of
// whole records with Size 36; anything else is no list, and the three
// records of the data file are generated instead.
TEST_F(HostileRegistryPosixTest, StoredCommandListsOfTheWrongTypeOrSize) {
  Bytes tail = Records(2);
  tail.push_back(1);
  const CommandCase cases[] = {
      {"two records", ValueType::kBinary, Records(2), 2},
      {"two records typed as a string", ValueType::kString, Records(2), 2},
      {"one record typed as a dword", ValueType::kDword, Records(1), 1},
      {"empty", ValueType::kBinary, {}, 0},
      {"113 records", ValueType::kBinary, Records(113), 113},
      {"114 records", ValueType::kBinary, Records(114), 3},
      {"a byte after two records", ValueType::kBinary, tail, 3},
      {"records of size 40", ValueType::kBinary, Records(2, 40), 3},
      {"a string", ValueType::kString, Utf16z("not a list at all, but text"), 3},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    Put(RegistryRoot::kLocalMachine, kMachineScheme, "cmd", c.type, c.data);
    EXPECT_EQ(c.count, ZEL_cmd_GetCommandCount(2));
    std::vector<tag_ZELCOMMAND> records(static_cast<size_t>(c.count) + 1);
    EXPECT_EQ(1, ZEL_cmd_GetCommand(2, records.data()));
  }
}

// A user's list too long to be read whole is not copied: the machine keeps
// its list, never a cut one.
TEST_F(HostileRegistryPosixTest, UpdateDoesNotCopyAUserListTooLongToRead) {
  Put(RegistryRoot::kLocalMachine, kMachineScheme, "cmd", ValueType::kBinary, Records(2));
  Put(RegistryRoot::kCurrentUser, kUserScheme, "cmd", ValueType::kBinary, Records(139));
  Put(RegistryRoot::kCurrentUser, kUserScheme + "\\func3", "param0", ValueType::kDword,
      {5, 0, 0, 0});
  EXPECT_EQ(1, ZEL_cmd_UpdateHKLM(2));
  EXPECT_EQ((StoredValue{ValueType::kBinary, Records(2)}),
            Get(RegistryRoot::kLocalMachine, kMachineScheme, "cmd"));
  EXPECT_EQ(Dword(5), Get(RegistryRoot::kLocalMachine, kMachineScheme + "\\func3", "param0"));
}

// Strings are REG_SZ or REG_EXPAND_SZ of even length ending in a NUL and
// fitting their buffer; anything else cannot be read.
TEST_F(HostileRegistryPosixTest, SchemeTextsOfTheWrongTypeOrShape) {
  Bytes odd = Utf16z(kBalanced);
  odd.push_back(0);
  Bytes unterminated = Utf16z(kBalanced);
  unterminated.resize(unterminated.size() - 2);
  const ValueCase bad[] = {
      {"binary", ValueType::kBinary, Utf16z(kBalanced)},
      {"dword", ValueType::kDword, {2, 0, 0, 0}},
      {"odd length", ValueType::kString, odd},
      {"no terminator", ValueType::kString, unterminated},
      {"longer than 259 characters", ValueType::kString, Utf16z(std::string(300, 'a'))},
  };
  EXPECT_EQ(2, ZEL_cmd_GetActiveScheme());
  for (const ValueCase& c : bad) {
    SCOPED_TRACE(std::string("ActivePowerScheme as ") + c.name);
    Put(RegistryRoot::kLocalMachine, kActiveKey, paths::kActiveSchemeValue, c.type, c.data);
    EXPECT_EQ(-1, ZEL_cmd_GetActiveScheme());
  }
  Put(RegistryRoot::kLocalMachine, kActiveKey, paths::kActiveSchemeValue, ValueType::kExpandString,
      Utf16z(kBalanced));
  EXPECT_EQ(2, ZEL_cmd_GetActiveScheme());
  for (const ValueCase& c : bad) {
    SCOPED_TRACE(std::string("SchemeGUID as ") + c.name);
    Put(RegistryRoot::kLocalMachine, kMachineScheme, paths::kSchemeGuidValue, c.type, c.data);
    EXPECT_EQ(-1, ZEL_cmd_GetActiveScheme());
    // Without a GUID the scheme has no defaults either.
    ZELValueArray values;
    EXPECT_EQ(0, ZEL_func_GetDefaultParameters(3, 2, values));
  }
}

TEST_F(HostileRegistryPosixTest, FriendlyNameOfTheWrongTypeGivesNoDefaults) {
  const std::string key = std::string(kActiveKey) + "\\" + kBalanced;
  ZELValueArray values;
  EXPECT_EQ(1, ZEL_func_GetDefaultParameters(3, 2, values));
  const ValueCase bad[] = {
      {"dword", ValueType::kDword, {1, 0, 0, 0}},
      {"binary", ValueType::kBinary, Utf16z("Balanced")},
      {"longer than 255 characters", ValueType::kString, Utf16z(std::string(300, 'b'))},
  };
  for (const ValueCase& c : bad) {
    SCOPED_TRACE(c.name);
    Put(RegistryRoot::kLocalMachine, key, "FriendlyName", c.type, c.data);
    EXPECT_EQ(0, ZEL_func_GetDefaultParameters(3, 2, values));
    // Nothing stored and no defaults: the parameters cannot be had.
    EXPECT_EQ(0, ZEL_func_GetParameters(3, 5, values));
  }
}

TEST_F(HostileRegistryPosixTest, PolicyValuesOfTheWrongType) {
  const std::string policies = std::string(paths::kPowerPoliciesKey);
  Put(RegistryRoot::kCurrentUser, paths::kPowerCfgKey, paths::kCurrentPolicyValue,
      ValueType::kString, Utf16z("1"));
  Put(RegistryRoot::kCurrentUser, policies + "\\0", "Name", ValueType::kString, Utf16z("Home"));
  Put(RegistryRoot::kCurrentUser, policies + "\\1", "Name", ValueType::kBinary, Utf16z("Away"));
  Put(RegistryRoot::kCurrentUser, policies + "\\1\\inner", "x", ValueType::kDword, {1, 0, 0, 0});
  // Policy 1 is current and its name cannot be read: fall back to 0.
  EXPECT_EQ(0, ZEL_cmd_RepairRegistry(0));
  EXPECT_TRUE(Get(RegistryRoot::kCurrentUser, policies + "\\1\\inner", "x").has_value());
  EXPECT_EQ(0, ZEL_cmd_RepairRegistry(1));
  EXPECT_FALSE(Get(RegistryRoot::kCurrentUser, policies + "\\1\\inner", "x").has_value());
  EXPECT_TRUE(Get(RegistryRoot::kCurrentUser, policies + "\\0", "Name").has_value());
  // A current policy that is not a string names no policy.
  Put(RegistryRoot::kCurrentUser, policies + "\\3", "Name", ValueType::kDword, {3, 0, 0, 0});
  Put(RegistryRoot::kCurrentUser, paths::kPowerCfgKey, paths::kCurrentPolicyValue,
      ValueType::kDword, {3, 0, 0, 0});
  EXPECT_EQ(-1, ZEL_cmd_RepairRegistry(0));
}

// Scheme numbers are formatted with "%i" into key names, minus sign and all.
TEST_F(HostileRegistryPosixTest, SchemeNumbersAtTheEndsOfTheirRange) {
  for (int32_t scheme : {INT32_MIN, INT32_MAX, -1, 0}) {
    SCOPED_TRACE(scheme);
    EXPECT_EQ(1, ZEL_func_SetParameters(3, scheme, ZELValueArray{10, 20}));
    EXPECT_EQ(Dword(20), Get(RegistryRoot::kCurrentUser,
                             SchemeKey(paths::kPolicyBase, scheme) + "\\func3", "param1"));
    EXPECT_EQ(1, ZEL_cmd_UpdateHKLM(scheme));
    EXPECT_EQ((ZELValueArray{10, 20}), Parameters(3, scheme));
    // Generated from the machine's copy, then copied there itself.
    EXPECT_EQ(1, ZEL_func_CreateCommands(scheme));
    EXPECT_EQ(1, ZEL_cmd_UpdateHKLM(scheme));
    EXPECT_EQ(3, ZEL_cmd_GetCommandCount(scheme));
    tag_ZELCOMMAND records[3];
    EXPECT_EQ(1, ZEL_cmd_GetCommand(scheme, records));
    EXPECT_EQ(10u, records[0].Param0);
    EXPECT_EQ(20u, records[0].Param1);
  }
}

// Identifier 0xFFFFFFFF is function -1 in section and key names.
TEST_F(HostileRegistryPosixTest, IdentifierWithAllBitsSet) {
  EXPECT_EQ(-1, ZEL_func_GetParameterCount(0xFFFFFFFF));
  EXPECT_EQ(0, ZEL_func_SetParameters(0xFFFFFFFF, 2, ZELValueArray{1, 2}));
  EXPECT_FALSE(Get(RegistryRoot::kCurrentUser, kUserScheme + "\\func-1", "param0").has_value());

  Load(std::string(kData) +
           "[Function-1]\r\nEnable=1\r\nType=2\r\nACCount=1\r\nACOption0=5\r\n"
           "DCCount=1\r\nDCOption0=6\r\n"
           "[Command-1]\r\nCount=1\r\nId0=999\r\nParam00=0\r\nParam01=1\r\n",
       std::string(kStrings) + "[Function]\r\nFunctionName-1=All ones\r\n");
  ZELValueArray ids;
  EXPECT_EQ(1, ZEL_func_GetFunctionIDs(ids));
  EXPECT_EQ((ZELValueArray{3, 7, 0xFFFFFFFF}), ids);
  EXPECT_EQ(2, ZEL_func_GetParameterCount(0xFFFFFFFF));
  EXPECT_EQ(1, ZEL_func_SetParameters(0xFFFFFFFF, 2, ZELValueArray{5, 6}));
  EXPECT_EQ(Dword(6), Get(RegistryRoot::kCurrentUser, kUserScheme + "\\func-1", "param1"));
  EXPECT_EQ(1, ZEL_cmd_UpdateHKLM(2));
  EXPECT_EQ((ZELValueArray{5, 6}), Parameters(0xFFFFFFFF, 2));
  // Ordered as unsigned: its record comes after those of 3 and 7.
  ASSERT_EQ(4, ZEL_cmd_GetCommandCount(2));
  tag_ZELCOMMAND records[4];
  EXPECT_EQ(1, ZEL_cmd_GetCommand(2, records));
  EXPECT_EQ(999u, records[3].Id);
  EXPECT_EQ(5u, records[3].Param0);
  EXPECT_EQ(6u, records[3].Param1);
}

TEST_F(HostileRegistryPosixTest, DeepAndLongKeyPaths) {
  auto platform = platform::NewPlatform();
  platform::Registry& registry = platform->registry();
  std::unique_ptr<platform::RegistryKey> key;
  // A name component has at most 255 characters.
  const std::string name255(255, 'n');
  EXPECT_EQ(WinError::kSuccess,
            registry.CreateKey(RegistryRoot::kCurrentUser, Widen("Long\\" + name255),
                               KeyAccess::kAllAccess, &key));
  EXPECT_EQ(WinError::kInvalidParameter,
            registry.CreateKey(RegistryRoot::kCurrentUser, Widen("Long\\" + name255 + "n"),
                               KeyAccess::kAllAccess, &key));
  EXPECT_EQ(WinError::kInvalidParameter,
            registry.OpenKey(RegistryRoot::kCurrentUser, Widen("Long\\" + name255 + "n"),
                             KeyAccess::kRead, &key));

  // A path of 1000 levels and about 250 000 characters.
  std::string deep = std::string(paths::kPowerPoliciesKey) + "\\7";
  for (int level = 0; level < 1000; ++level) deep += "\\" + std::string(level % 250 + 1, 'd');
  ASSERT_EQ(WinError::kSuccess, registry.CreateKey(RegistryRoot::kCurrentUser, Widen(deep),
                                                   KeyAccess::kAllAccess, &key));
  const uint8_t data[4] = {9, 0, 0, 0};
  ASSERT_EQ(WinError::kSuccess, registry.SetValue(*key, Widen("v"), ValueType::kDword, data, 4));
  key.reset();
  EXPECT_EQ(Dword(9), ReadStored(registry, RegistryRoot::kCurrentUser, deep, "v"));

  // Policy 7 has no name: the repair deletes its whole tree, level by level.
  Put(RegistryRoot::kCurrentUser, paths::kPowerCfgKey, paths::kCurrentPolicyValue,
      ValueType::kString, Utf16z("7"));
  Put(RegistryRoot::kCurrentUser, std::string(paths::kPowerPoliciesKey) + "\\2", "Name",
      ValueType::kString, Utf16z("Kept"));
  EXPECT_EQ(2, ZEL_cmd_RepairRegistry(1));
  EXPECT_EQ(WinError::kFileNotFound,
            registry.OpenKey(RegistryRoot::kCurrentUser,
                             Widen(std::string(paths::kPowerPoliciesKey) + "\\7"), KeyAccess::kRead,
                             &key));
}

// The update copies subkeys with names up to 255 characters; the deletion
// of stored lists stops at a name of 32 characters or more.
TEST_F(HostileRegistryPosixTest, LongSubkeyNamesInMaintenance) {
  const std::string long_name(255, 'k');
  Put(RegistryRoot::kCurrentUser, kUserScheme + "\\" + long_name, "param0", ValueType::kDword,
      {4, 0, 0, 0});
  EXPECT_EQ(1, ZEL_cmd_UpdateHKLM(2));
  EXPECT_EQ(Dword(4),
            Get(RegistryRoot::kLocalMachine, kMachineScheme + "\\" + long_name, "param0"));

  const std::string base = paths::kSchemeBase;
  Put(RegistryRoot::kLocalMachine, base + "\\0", "cmd", ValueType::kBinary, Records(1));
  Put(RegistryRoot::kLocalMachine, base + "\\1" + std::string(40, '0'), "x", ValueType::kDword,
      {1, 0, 0, 0});
  Put(RegistryRoot::kLocalMachine, base + "\\9", "cmd", ValueType::kBinary, Records(1));
  EXPECT_EQ(1, ZEL_cmd_DeleteRegistry());
  EXPECT_FALSE(Get(RegistryRoot::kLocalMachine, base + "\\0", "cmd").has_value());
  EXPECT_TRUE(Get(RegistryRoot::kLocalMachine, base + "\\9", "cmd").has_value());
}

TEST_F(HostileRegistryPosixTest, ReadOnlyMachineHive) {
  Put(RegistryRoot::kLocalMachine, kMachineScheme, "cmd", ValueType::kBinary, Records(2));
  Put(RegistryRoot::kLocalMachine, kMachineScheme + "\\func3", "param0", ValueType::kDword,
      {55, 0, 0, 0});
  const std::string before = ReadAll(dir_.Hive(RegistryRoot::kLocalMachine));
  ScopedEnv read_only("DEZODI_MACHINE_HIVE_READONLY", "1");
  Load();

  EXPECT_EQ(1, ZEL_func_SetParameters(3, 2, ZELValueArray{1, 2}));
  EXPECT_EQ(Dword(1), Get(RegistryRoot::kCurrentUser, kUserScheme + "\\func3", "param0"));
  EXPECT_EQ(0, ZEL_cmd_UpdateHKLM(2));
  EXPECT_EQ(1, ZEL_cmd_DeleteRegistry());    // whatever it could do
  EXPECT_EQ(2, ZEL_cmd_GetCommandCount(2));  // the machine's list is still read
  EXPECT_EQ(1, ZEL_func_CreateCommands(2));  // the user's store takes the list
  EXPECT_EQ(2, ZEL_cmd_GetActiveScheme());
  EXPECT_EQ(Dword(55), Get(RegistryRoot::kLocalMachine, kMachineScheme + "\\func3", "param0"));
  // Nothing was written to the machine hive.
  LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
  EXPECT_EQ(before, ReadAll(dir_.Hive(RegistryRoot::kLocalMachine)));
}

// No registry directory, no XDG_DATA_HOME, no HOME: the user's hive has no
// place; every call that needs it fails cleanly.
TEST_F(HostileRegistryPosixTest, NoHomeDirectory) {
  ScopedEnv no_dir("DEZODI_REGISTRY_DIR", nullptr);
  ScopedEnv no_data_home("XDG_DATA_HOME", nullptr);
  ScopedEnv no_home("HOME", nullptr);
  // The machine hive would be the system's: keep this test from writing it.
  ScopedEnv read_only("DEZODI_MACHINE_HIVE_READONLY", "1");
  Load();
  auto platform = platform::NewPlatform();
  std::unique_ptr<platform::RegistryKey> key;
  EXPECT_EQ(WinError::kPathNotFound,
            platform->registry().OpenKey(RegistryRoot::kCurrentUser, Widen(paths::kPolicyBase),
                                         KeyAccess::kRead, &key));
  EXPECT_EQ(WinError::kPathNotFound,
            platform->registry().CreateKey(RegistryRoot::kCurrentUser, Widen("Software"),
                                           KeyAccess::kAllAccess, &key));
  EXPECT_EQ(0, ZEL_func_SetParameters(3, 2, ZELValueArray{1, 2}));
  EXPECT_EQ(0, ZEL_func_CreateCommandsCU(987654));
  EXPECT_EQ(0, ZEL_func_CreateCommands(987654));
  EXPECT_EQ(-1, ZEL_cmd_GetCommandCount(987654));
  EXPECT_EQ(-1, ZEL_cmd_RepairRegistry(1));
  EXPECT_EQ(2, ZEL_func_GetFunctionCount());
}

struct ForeignFile {
  const char* name;
  std::string bytes;  // empty: an SQLite database of another program
};

// A hive file that is not a hive is never written; every call on its root
// fails, the other root works.
TEST_F(HostileRegistryPosixTest, HiveFilesThatAreNotHivesAreLeftAlone) {
  std::string garbage(8192, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7 + 3);
  const ForeignFile files[] = {
      {"text", "these are somebody's notes, not a registry\n"},
      {"binary garbage", garbage},
      {"an SQLite header and nothing else", std::string("SQLite format 3\0", 16) + garbage},
      {"another program's database", ""},
  };
  for (const ForeignFile& f : files) {
    for (RegistryRoot root : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine}) {
      const bool user = root == RegistryRoot::kCurrentUser;
      SCOPED_TRACE(std::string(f.name) + (user ? " as the user hive" : " as the machine hive"));
      LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
      const std::string hive = dir_.Hive(root);
      const std::string saved = ReadAll(hive);
      if (f.bytes.empty()) {
        ASSERT_TRUE(platform::WriteForeignDatabase(hive));
      } else {
        std::ofstream(hive, std::ios::binary | std::ios::trunc) << f.bytes;
      }
      const std::string foreign = ReadAll(hive);
      Load();

      if (user) {
        EXPECT_EQ(0, ZEL_func_SetParameters(3, 2, ZELValueArray{1, 2}));
        EXPECT_EQ(0, ZEL_func_CreateCommands(2));
        EXPECT_EQ(-1, ZEL_cmd_GetCommandCount(2));
        EXPECT_EQ(0, ZEL_cmd_UpdateHKLM(2));
        EXPECT_EQ(2, ZEL_cmd_GetActiveScheme());
      } else {
        EXPECT_EQ(-1, ZEL_cmd_GetActiveScheme());
        EXPECT_EQ(0, ZEL_cmd_UpdateHKLM(2));
        EXPECT_EQ(1, ZEL_func_SetParameters(3, 2, ZELValueArray{1, 2}));
        EXPECT_EQ(1, ZEL_func_CreateCommands(2));
      }
      EXPECT_EQ(1, ZEL_cmd_DeleteRegistry());

      LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
      EXPECT_EQ(foreign, ReadAll(hive));
      for (const char* side : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(hive + side)) << side;
      // Put the real hive back for the next case.
      std::ofstream(hive, std::ios::binary | std::ios::trunc) << saved;
    }
  }
}

// A hive file of zero bytes is an empty hive: it is given the schema.
TEST_F(HostileRegistryPosixTest, EmptyHiveFileBecomesAHive) {
  LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
  fs::remove(dir_.Hive(RegistryRoot::kCurrentUser));
  std::ofstream(dir_.Hive(RegistryRoot::kCurrentUser), std::ios::binary | std::ios::trunc);
  Load();
  EXPECT_EQ(1, ZEL_func_SetParameters(3, 2, ZELValueArray{1, 2}));
  EXPECT_EQ(Dword(1), Get(RegistryRoot::kCurrentUser, kUserScheme + "\\func3", "param0"));
  std::string problem;
  EXPECT_TRUE(platform::CheckHiveFile(dir_.Hive(RegistryRoot::kCurrentUser), &problem)) << problem;
}

}  // namespace
}  // namespace dezodi::reliability
