/*
 * Exercises UpdateHKLM, which copies one scheme's command list and parameters, plus the parameters
 * common to all schemes, from the per-user store to the machine-wide one. Tests plant and inspect
 * values directly in the fake registry, while the update runs through a counting wrapper that
 * tracks open keys. The expectations fix the order of work: command list first, then the scheme's
 * subkeys, then the common keys. A failed write ends the update with result 0 and leaves in place
 * what was already copied.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/counting_registry.h"
#include "registry/maintenance.h"
#include "registry/registry_paths.h"
#include "registry/registry_test_util.h"
#include "support/fake_registry.h"

namespace dezodi {
namespace {

using platform::RegistryRoot;
using platform::ValueType;
using testing::DwordBytes;

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;
const std::string kSchemes = paths::kSchemeBase;
const std::string kPolicies = paths::kPolicyBase;

// Builds 36-byte records of nine fields. The first field is the size, and the others depend on
// record and position, so field 3 of record 1 is 1 * 16 + 3 = 19 and a shifted or swapped copy
// compares unequal.
std::vector<uint8_t> CommandBytes(uint32_t records) {
  std::vector<uint8_t> out;
  for (uint32_t n = 0; n < records; ++n) {
    for (uint32_t f = 0; f < 9; ++f) {
      std::vector<uint8_t> b = DwordBytes(f == 0 ? 36 : n * 16 + f);
      out.insert(out.end(), b.begin(), b.end());
    }
  }
  return out;
}

class UpdateHklmTest : public ::testing::Test {
 protected:
  // Runs after every test of this fixture, so early exits and failed writes are also checked for
  // keys left open.
  void TearDown() override { EXPECT_EQ(registry_.open_keys(), 0) << "a key was left open"; }

  // The example: scheme 5 with func3 and func7, common func9.
  void PutExample() {
    fake_.PutValue(kUser, kPolicies + "\\5", "cmd", ValueType::kBinary, CommandBytes(3));
    PutParams(kPolicies + "\\5\\func3", 1, 2);
    PutParams(kPolicies + "\\5\\func7", 3, 4);
    PutParams(kPolicies + "\\func9", 5, 6);
  }
  void PutParams(const std::string& path, uint32_t p0, uint32_t p1) {
    fake_.PutDword(kUser, path, "param0", p0);
    fake_.PutDword(kUser, path, "param1", p1);
  }
  // The machine-wide "param<k>", or -1 when it is missing.
  int64_t MachineParam(const std::string& path, int k) {
    // The result is 64 bits wide so that -1 cannot be mistaken for a stored value: 0xFFFFFFFF
    // would come back as 4294967295.
    uint32_t v;
    if (!fake_.GetDword(kMachine, kSchemes + path, "param" + std::to_string(k), &v)) return -1;
    return v;
  }
  // Callers that only ask whether the list exists pass null for data and leave type out.
  bool MachineCmd(int32_t scheme, std::vector<uint8_t>* data, ValueType* type = nullptr) {
    return fake_.GetValue(kMachine, kSchemes + "\\" + std::to_string(scheme), "cmd", type, data);
  }

  // The wrapper is built on fake_, so fake_ must be declared first; it is then constructed before
  // the wrapper and destroyed after it.
  testing::FakeRegistry fake_;
  testing::CountingRegistry registry_{fake_};
};

TEST_F(UpdateHklmTest, CopiesTheSchemeAndTheCommonKeys) {
  PutExample();
  // A second scheme in the user store shows that only the scheme asked for is copied.
  PutParams(kPolicies + "\\6\\func3", 8, 9);
  ASSERT_EQ(UpdateHKLM(registry_, 5), 1);
  std::vector<uint8_t> cmd;
  ValueType type;
  ASSERT_TRUE(MachineCmd(5, &cmd, &type));
  EXPECT_EQ(type, ValueType::kBinary);
  EXPECT_EQ(cmd, CommandBytes(3));
  EXPECT_EQ(MachineParam("\\5\\func3", 0), 1);
  EXPECT_EQ(MachineParam("\\5\\func3", 1), 2);
  EXPECT_EQ(MachineParam("\\5\\func7", 0), 3);
  EXPECT_EQ(MachineParam("\\5\\func7", 1), 4);
  EXPECT_EQ(MachineParam("\\func9", 0), 5);
  EXPECT_EQ(MachineParam("\\func9", 1), 6);
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes + "\\6")) << "other schemes are not copied";
  ValueType param_type;
  std::vector<uint8_t> data;
  ASSERT_TRUE(fake_.GetValue(kMachine, kSchemes + "\\5\\func3", "param1", &param_type, &data));
  EXPECT_EQ(param_type, ValueType::kDword);
  EXPECT_EQ(data, DwordBytes(2));
}

// Each parameter is judged by itself. A value of the wrong type or size is passed over without
// failing the update, so func9 still gets its param1 although its param0 was refused.
TEST_F(UpdateHklmTest, CopiesOnlyFourByteDwordsParam0AndParam1) {
  const std::string user = kPolicies + "\\5\\func3";
  fake_.PutString(kUser, user, "param0", "7");
  fake_.PutValue(kUser, user, "param1", ValueType::kDword, {1, 0, 0, 0, 0, 0, 0, 0});
  fake_.PutDword(kUser, user, "param2", 3);
  fake_.PutValue(kUser, kPolicies + "\\func9", "param0", ValueType::kBinary, DwordBytes(4));
  fake_.PutDword(kUser, kPolicies + "\\func9", "param1", 44);
  // Older machine values are planted to show that a skipped parameter keeps its previous value
  // rather than being cleared or deleted.
  fake_.PutDword(kMachine, kSchemes + "\\5\\func3", "param0", 70);
  fake_.PutDword(kMachine, kSchemes + "\\5\\func3", "param1", 71);
  ASSERT_EQ(UpdateHKLM(registry_, 5), 1);
  EXPECT_EQ(MachineParam("\\5\\func3", 0), 70) << "REG_SZ not copied";
  EXPECT_EQ(MachineParam("\\5\\func3", 1), 71) << "8-byte DWORD not copied";
  EXPECT_EQ(MachineParam("\\5\\func3", 2), -1) << "index 2 not copied";
  EXPECT_EQ(MachineParam("\\func9", 0), -1) << "REG_BINARY not copied";
  EXPECT_EQ(MachineParam("\\func9", 1), 44);
}

// The update merges into the machine store. Values and keys with no counterpart in the user store
// survive: param2 under func3, the whole of func8, and the common func1.
TEST_F(UpdateHklmTest, DeletesNothing) {
  PutExample();
  fake_.PutDword(kMachine, kSchemes + "\\5\\func3", "param2", 12);
  fake_.PutDword(kMachine, kSchemes + "\\5\\func8", "param0", 13);
  fake_.PutDword(kMachine, kSchemes + "\\func1", "param0", 14);
  ASSERT_EQ(UpdateHKLM(registry_, 5), 1);
  EXPECT_EQ(MachineParam("\\5\\func3", 2), 12);
  EXPECT_EQ(MachineParam("\\5\\func8", 0), 13);
  EXPECT_EQ(MachineParam("\\func1", 0), 14);
}

// The match is case-sensitive and may fall anywhere in the name: "myfunc" is copied, while "Func4"
// and "FUNC4x" are not.
TEST_F(UpdateHklmTest, CommonKeysAreThoseWithFuncInTheName) {
  PutExample();
  PutParams(kPolicies + "\\Func4", 1, 1);
  PutParams(kPolicies + "\\FUNC4x", 1, 1);
  PutParams(kPolicies + "\\myfunc", 2, 2);
  PutParams(kPolicies + "\\other", 3, 3);
  ASSERT_EQ(UpdateHKLM(registry_, 5), 1);
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes + "\\Func4"));
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes + "\\FUNC4x"));
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes + "\\other"));
  EXPECT_EQ(MachineParam("\\myfunc", 0), 2);
}

// The name test for common keys does not apply below a scheme. "extra" is copied too, and a subkey
// without values still gets an empty machine key.
TEST_F(UpdateHklmTest, CopiesEverySubkeyOfTheScheme) {
  PutExample();
  PutParams(kPolicies + "\\5\\extra", 10, 11);
  fake_.PutKey(kUser, kPolicies + "\\5\\empty");
  ASSERT_EQ(UpdateHKLM(registry_, 5), 1);
  EXPECT_EQ(MachineParam("\\5\\extra", 1), 11);
  EXPECT_TRUE(fake_.HasKey(kMachine, kSchemes + "\\5\\empty"));
}

// Failing to open one user subkey is not an error. Its machine key exists without values, and the
// walk goes on to func7.
TEST_F(UpdateHklmTest, AnUnopenableUserSubkeyStillGetsItsMachineKey) {
  PutExample();
  fake_.DenyOpen(kUser, kPolicies + "\\5\\func3");
  ASSERT_EQ(UpdateHKLM(registry_, 5), 1);
  EXPECT_TRUE(fake_.HasKey(kMachine, kSchemes + "\\5\\func3"));
  EXPECT_EQ(MachineParam("\\5\\func3", 0), -1);
  EXPECT_EQ(MachineParam("\\5\\func7", 0), 3);
}

// The scheme number goes into the key name with its sign. The parameters under "1" are there to
// catch a lost minus sign.
TEST_F(UpdateHklmTest, NegativeSchemeKeys) {
  fake_.PutValue(kUser, kPolicies + "\\-1", "cmd", ValueType::kBinary, CommandBytes(1));
  PutParams(kPolicies + "\\-1\\func2", 1, 2);
  PutParams(kPolicies + "\\1\\func2", 3, 4);
  ASSERT_EQ(UpdateHKLM(registry_, -1), 1);
  EXPECT_EQ(MachineParam("\\-1\\func2", 0), 1);
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes + "\\1"));
}

// The machine scheme key is present even though the result is 0, so its creation does not depend
// on finding the user key. The common keys come later and are not reached.
TEST_F(UpdateHklmTest, WithoutUserSchemeKeyTheResultIsZero) {
  PutParams(kPolicies + "\\func9", 5, 6);
  EXPECT_EQ(UpdateHKLM(registry_, 5), 0);
  EXPECT_TRUE(fake_.HasKey(kMachine, kSchemes + "\\5"));
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes + "\\func9"));
}

TEST_F(UpdateHklmTest, WithoutWriteAccessNothingIsWritten) {
  PutExample();
  fake_.DenyWrites(kMachine, true);
  // The count is taken after the setup, so a difference can come only from the update itself.
  int writes = fake_.write_count();
  EXPECT_EQ(UpdateHKLM(registry_, 5), 0);
  EXPECT_EQ(fake_.write_count(), writes);
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes));
}

// With the scheme key already there nothing has to be created, so this covers refusal on opening
// an existing key for writing.
TEST_F(UpdateHklmTest, WithoutWriteAccessToAnExistingKeyNothingIsWritten) {
  PutExample();
  fake_.PutKey(kMachine, kSchemes + "\\5");
  fake_.DenyWrites(kMachine, true);
  int writes = fake_.write_count();
  EXPECT_EQ(UpdateHKLM(registry_, 5), 0);
  EXPECT_EQ(fake_.write_count(), writes);
  EXPECT_FALSE(MachineCmd(5, nullptr));
}

// Traces a failure in mid-copy. The command list and param0 of func3 are written, param1 fails,
// and neither func7 nor the common func9 is started. Nothing is rolled back.
TEST_F(UpdateHklmTest, AFailedParameterWriteStopsTheUpdate) {
  PutExample();
  fake_.FailSetValue("param1");
  EXPECT_EQ(UpdateHKLM(registry_, 5), 0);
  EXPECT_TRUE(MachineCmd(5, nullptr));
  EXPECT_EQ(MachineParam("\\5\\func3", 0), 1) << "copied before the failure";
  EXPECT_EQ(MachineParam("\\5\\func3", 1), -1);
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes + "\\5\\func7"));
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes + "\\func9"));
}

// The command list is written before any subkey is created, so this failure leaves the machine
// store without func3.
TEST_F(UpdateHklmTest, AFailedCommandListWriteStopsTheUpdate) {
  PutExample();
  fake_.FailSetValue("cmd");
  EXPECT_EQ(UpdateHKLM(registry_, 5), 0);
  EXPECT_FALSE(MachineCmd(5, nullptr));
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes + "\\5\\func3"));
}

// A list that is missing or too long is skipped, not treated as a failure: the result is 1, the
// old two-record machine list stays, and the parameters are still copied. The long list has 114 *
// 36 = 4104 bytes.
TEST_F(UpdateHklmTest, AnUnreadableUserListLeavesTheMachineListAsItWas) {
  struct Case {
    const char* name;
    bool present;
    uint32_t records;
  } cases[] = {{"missing", false, 0}, {"114 records", true, 114}};
  for (const Case& c : cases) {
    // Each case gets its own registry, so the first case's values cannot affect the second.
    testing::FakeRegistry fake;
    testing::CountingRegistry registry(fake);
    if (c.present) {
      fake.PutValue(kUser, kPolicies + "\\5", "cmd", ValueType::kBinary, CommandBytes(c.records));
    }
    fake.PutDword(kUser, kPolicies + "\\5\\func3", "param0", 1);
    fake.PutKey(kUser, kPolicies + "\\func9");
    fake.PutValue(kMachine, kSchemes + "\\5", "cmd", ValueType::kBinary, CommandBytes(2));
    EXPECT_EQ(UpdateHKLM(registry, 5), 1) << c.name;
    std::vector<uint8_t> cmd;
    ASSERT_TRUE(fake.GetValue(kMachine, kSchemes + "\\5", "cmd", nullptr, &cmd)) << c.name;
    EXPECT_EQ(cmd, CommandBytes(2)) << c.name;
    uint32_t v;
    EXPECT_TRUE(fake.GetDword(kMachine, kSchemes + "\\5\\func3", "param0", &v)) << c.name;
  }
}

// The longest accepted list here is 113 * 36 = 4068 bytes. An empty list is copied as an empty
// value, and the source type is not carried over: bytes stored as a string arrive as binary.
TEST_F(UpdateHklmTest, CommandListsUpToTheLimitAreCopiedAsBinary) {
  struct Case {
    const char* name;
    ValueType type;
    uint32_t records;
  } cases[] = {{"empty", ValueType::kBinary, 0},
               {"113 records", ValueType::kBinary, 113},
               {"string typed", ValueType::kString, 1}};
  for (const Case& c : cases) {
    // The cases share one registry, so each update must also replace the machine list written by
    // the one before.
    fake_.PutValue(kUser, kPolicies + "\\5", "cmd", c.type, CommandBytes(c.records));
    fake_.PutKey(kUser, kPolicies + "\\func9");
    EXPECT_EQ(UpdateHKLM(registry_, 5), 1) << c.name;
    std::vector<uint8_t> cmd;
    ValueType type;
    ASSERT_TRUE(MachineCmd(5, &cmd, &type)) << c.name;
    EXPECT_EQ(type, ValueType::kBinary) << c.name;
    EXPECT_EQ(cmd, CommandBytes(c.records)) << c.name;
  }
}

}  // namespace
}  // namespace dezodi
