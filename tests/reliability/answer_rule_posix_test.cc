// What the exports answer when one open, write or sync of a hive fails
// (RecordingVfs fails the Nth one, for every N the call makes, with each
// errno a full disk or a failing device gives): a read that could not read
// fails and stores nothing; a read whose only failure was the save of its
// defaults answers them; no record reaches the host's array unless the
// call answers 1.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "frame/library_state_test_helper.h"
#include "reliability/hive_test_util.h"
#include "reliability/recording_vfs_posix.h"

namespace dezodi::reliability {
namespace {

using platform::RegistryRoot;

// Each test first runs one export call with no fault armed and notes how many opens, or writes and
// syncs, it made. It then repeats the call once per such operation, with the Nth one failing, and
// checks the answer, the output and, for failed opens, the stored values. The library is loaded
// again before each run so that one run's open hives cannot hide a fault from the next. Faults are
// armed only after loading and seeding, and disarmed before the test touches the hives itself.
constexpr int32_t kScheme = 2;
// The first two tests go through all three; the GetCommand test uses EIO alone.
const int kFaults[] = {EIO, ENOSPC, EDQUOT};

// Member order matters: dir_ is built before registry_dir_, which takes its path.
class AnswerRulePosixTest : public ::testing::Test {
 protected:
  AnswerRulePosixTest()
      : dir_("answer-rule"),
        registry_dir_("DEZODI_REGISTRY_DIR", dir_.path().c_str()),
        writable_("DEZODI_MACHINE_HIVE_READONLY", nullptr) {}
  // Runs before the members are destroyed, so the library lets go of its platform while the
  // directory and the environment settings still exist.
  void TearDown() override { LibraryStateTestHelper::Reload(); }

  // The library loaded afresh: no hive open, the logs checkpointed away.
  static void Load() {
    // The argument of Reload is built before Reload runs, so a single call would make the new hive
    // platform while the old one is still in place. Swapping in the fake one first avoids that
    // overlap.
    LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
    LibraryStateTestHelper::Reload(std::make_unique<HiveTestPlatform>());
    InitDEZODI();
  }
  // Reads function 3's per-scheme key, such as kPolicyBase\2\func3, through a registry of its own,
  // so the result comes from the hive and not from the library's state.
  std::optional<StoredValue> Stored(RegistryRoot root, const char* base, const char* value) {
    platform::PosixRegistry registry;
    return ReadStored(registry, root, SchemeKey(base, kScheme) + "\\func3", value);
  }

  // Scheme 2 as a host finds it machine-wide: its GUID and friendly name.
  static void SeedScheme() {
    // The GUID links the two entries: the scheme key stores it as a value, and the friendly name
    // sits under a key named by it.
    const char kGuid[] = "381b4222-f694-41f0-9685-ff5bb260df2e";
    Put(SchemeKey(paths::kSchemeBase, kScheme), paths::kSchemeGuidValue, kGuid);
    Put(std::string("SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes\\") + kGuid,
        "FriendlyName", "Balanced");
  }
  // A failed ASSERT here returns from Put only; the calling test runs on.
  static void Put(const std::string& key_path, const std::string& name, const std::string& text) {
    platform::PosixRegistry registry;
    std::unique_ptr<platform::RegistryKey> key;
    ASSERT_EQ(registry.CreateKey(RegistryRoot::kLocalMachine, Widen(key_path),
                                 platform::KeyAccess::kWrite, &key),
              platform::WinError::kSuccess);
    std::vector<uint8_t> bytes;
    // Widens each character with a zero high byte, which is right for ASCII text only. "Balanced"
    // becomes 16 bytes, then 2 for the terminator.
    for (char c : text) bytes.insert(bytes.end(), {static_cast<uint8_t>(c), 0});
    bytes.insert(bytes.end(), {0, 0});
    ASSERT_EQ(registry.SetValue(*key, Widen(name), platform::ValueType::kString, bytes.data(),
                                static_cast<uint32_t>(bytes.size())),
              platform::WinError::kSuccess);
  }
  // Nothing stored for the current user.
  static void ClearUserStore() {
    // No result is asserted, so a user store that is already empty is accepted.
    platform::PosixRegistry registry;
    std::unique_ptr<platform::RegistryKey> root;
    if (registry.OpenKey(RegistryRoot::kCurrentUser, ZELString(), platform::KeyAccess::kReadWrite,
                         &root) == platform::WinError::kSuccess)
      registry.DeleteTree(*root, Widen("Software"));
  }

  ScratchDir dir_;
  ScopedEnv registry_dir_;
  ScopedEnv writable_;
  RecordingVfs vfs_;
};

TEST_F(AnswerRulePosixTest, AFaultOpeningALogOrSharedMemoryFailsTheReadAndOverwritesNothing) {
  Load();
  ASSERT_EQ(ZEL_func_SetParameters(3, kScheme, ZELValueArray{20, 10}), 1);
  ASSERT_EQ(ZEL_cmd_UpdateHKLM(kScheme), 1);
  for (int error : kFaults) {
    SCOPED_TRACE("errno " + std::to_string(error));
    Load();
    vfs_.FailOpen(0, 0);
    ZELValueArray values;
    ASSERT_EQ(ZEL_func_GetParameters(3, kScheme, values), 1);
    ASSERT_EQ(values, (ZELValueArray{20, 10}));
    const long opens = vfs_.opens_counted();
    ASSERT_GT(opens, 0);
    int failed = 0;
    for (long n = 1; n <= opens; ++n) {
      SCOPED_TRACE("open " + std::to_string(n) + " of " + std::to_string(opens));
      Load();
      vfs_.FailOpen(n, error);
      // Emptied so that values left from an earlier call cannot pass for this one's answer.
      values.clear();
      const int32_t answer = ZEL_func_GetParameters(3, kScheme, values);
      // Disarmed before Stored opens the hives below.
      vfs_.FailOpen(0, 0);
      // A failed open need not fail the call, but an answer of 1 must come with the stored values,
      // not with defaults.
      if (answer == 1) {
        EXPECT_EQ(values, (ZELValueArray{20, 10}));
      } else {
        ++failed;
        EXPECT_EQ(answer, 0);
      }
      // Had the failed read been taken for a missing value, defaults could have been saved over
      // the user's 20 and 10.
      EXPECT_EQ(Stored(RegistryRoot::kCurrentUser, paths::kPolicyBase, "param0"), Dword(20));
      EXPECT_EQ(Stored(RegistryRoot::kCurrentUser, paths::kPolicyBase, "param1"), Dword(10));
    }
    EXPECT_GT(failed, 0) << "no fault reached the call";
  }
}

TEST_F(AnswerRulePosixTest, WhenOnlyTheSaveOfTheDefaultsFailsGetParametersAnswersThem) {
  // The scheme machine-wide without function 3: its read falls back.
  SeedScheme();
  Load();
  ASSERT_EQ(ZEL_func_SetParameters(3, kScheme, ZELValueArray{20, 10}), 1);
  ASSERT_EQ(ZEL_cmd_UpdateHKLM(kScheme), 1);
  {
    platform::PosixRegistry registry;
    std::unique_ptr<platform::RegistryKey> scheme;
    ASSERT_EQ(
        registry.OpenKey(RegistryRoot::kLocalMachine, Widen(SchemeKey(paths::kSchemeBase, kScheme)),
                         platform::KeyAccess::kReadWrite, &scheme),
        platform::WinError::kSuccess);
    // Only function 3 goes; the scheme's GUID and friendly name stay.
    ASSERT_EQ(registry.DeleteTree(*scheme, Widen("func3")), platform::WinError::kSuccess);
  }
  ClearUserStore();
  for (int error : kFaults) {
    SCOPED_TRACE("errno " + std::to_string(error));
    Load();
    vfs_.FailWrite(0, 0);
    ZELValueArray values;
    ASSERT_EQ(ZEL_func_GetParameters(3, kScheme, values), 1);
    // The fault-free answer serves as the reference, so the test spells out no default values.
    const ZELValueArray defaults = values;
    const long writes = vfs_.writes_counted();
    ASSERT_GT(writes, 0);
    for (long n = 1; n <= writes; ++n) {
      SCOPED_TRACE("write or sync " + std::to_string(n) + " of " + std::to_string(writes));
      ZELValueArray scratch;
      Load();
      // Nothing stored per user: the call falls back and saves.
      ClearUserStore();
      // Loaded again after the deletion, so the call starts without hives opened or state gathered
      // before it.
      Load();
      vfs_.FailWrite(n, error);
      values.clear();
      const int32_t answer = ZEL_func_GetParameters(3, kScheme, values);
      vfs_.FailWrite(0, 0);
      // Unlike a failed open, no failed write may change the answer, whichever N it hits.
      EXPECT_EQ(answer, 1);
      EXPECT_EQ(values, defaults);
    }
  }
}

TEST_F(AnswerRulePosixTest, GetCommandWritesNoRecordUnlessItAnswersOne) {
  SeedScheme();
  Load();
  // The call is given no array length, so this must have room for the scheme's whole list.
  tag_ZELCOMMAND records[8];
  vfs_.FailWrite(0, 0);
  ASSERT_EQ(ZEL_cmd_GetCommand(kScheme, records), 1);
  const long writes = vfs_.writes_counted();
  ASSERT_GT(writes, 0) << "the list is generated and stored by the call";
  int failed = 0;
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write or sync " + std::to_string(n) + " of " + std::to_string(writes));
    Load();
    ClearUserStore();
    Load();
    // A fill pattern that makes a stray write visible in any byte of the array, including records
    // past the end of the list.
    std::memset(records, 0xAB, sizeof records);
    vfs_.FailWrite(n, EIO);
    const int32_t answer = ZEL_cmd_GetCommand(kScheme, records);
    vfs_.FailWrite(0, 0);
    // A call that succeeds despite the fault may fill the array, so only failed calls are checked.
    if (answer == 1) continue;
    ++failed;
    const auto* bytes = reinterpret_cast<const uint8_t*>(records);
    for (size_t i = 0; i < sizeof records; ++i) ASSERT_EQ(bytes[i], 0xAB) << "byte " << i;
  }
  // Without a failed call the byte check above would never have run.
  EXPECT_GT(failed, 0) << "no fault failed the call";
}

}  // namespace
}  // namespace dezodi::reliability
