/*
 * Tests the parameter side of CZELRegistry, where values are DWORDs named "param0", "param1" and
 * so on under a key built from identifier and scheme. Saves go to the per-user store; loads read
 * the machine-wide store, or the per-user one in the CU forms. The overloads without a scheme use
 * a key shared by all schemes. Other tests fix what remains in the array or registry after a
 * failure, and that the store holds at most one open key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/counting_registry.h"
#include "registry/registry_paths.h"
#include "registry/registry_test_util.h"
#include "registry/zel_registry.h"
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

class ParameterStoreTest : public ::testing::Test {
 protected:
  // A missing value is reported as a test failure here, and the marker is returned so the caller
  // can carry on.
  uint32_t Dword(RegistryRoot root, const std::string& path, const std::string& name) {
    uint32_t v = 0xDEADBEEF;
    EXPECT_TRUE(fake_.GetDword(root, path, name, &v)) << path << " " << name;
    return v;
  }
  bool HasValue(RegistryRoot root, const std::string& path, const std::string& name) {
    return fake_.GetValue(root, path, name, nullptr, nullptr);
  }

  // The order matters at teardown: store_ goes first and closes its key while counting_ and fake_
  // are still alive.
  testing::FakeRegistry fake_;
  testing::CountingRegistry counting_{fake_};
  CZELRegistry store_{counting_};
};

// Every form names its key from the scheme and the signed reading of the
// identifier.
struct KeyCase {
  uint32_t id;
  int32_t scheme;
  const char* per_scheme;
  const char* common;
};

// The identifier is unsigned but is printed as signed, so 0xFFFFFFFF gives "func-1" and 0x80000000
// gives "func-2147483648". The common path leaves the scheme out altogether.
const KeyCase kKeyCases[] = {
    {7, 3, "\\3\\func7", "\\func7"},
    {7, -1, "\\-1\\func7", "\\func7"},
    {0xFFFFFFFFu, 2, "\\2\\func-1", "\\func-1"},
    {0x80000000u, 0, "\\0\\func-2147483648", "\\func-2147483648"},
    {12, INT32_MIN, "\\-2147483648\\func12", "\\func12"},
};

TEST_F(ParameterStoreTest, SaveWritesDwordsUnderThePerUserKey) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.per_scheme);
    EXPECT_EQ(store_.SaveParameter(c.id, c.scheme, {10, 20}), 1);
    EXPECT_EQ(Dword(kUser, kPolicies + c.per_scheme, "param0"), 10u);
    EXPECT_EQ(Dword(kUser, kPolicies + c.per_scheme, "param1"), 20u);
    // Without a scheme argument this writes to the common key, apart from the two values saved
    // just above.
    EXPECT_EQ(store_.SaveParameter(c.id, {30}), 1);
    EXPECT_EQ(Dword(kUser, kPolicies + c.common, "param0"), 30u);
  }
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes));
  ValueType type;
  std::vector<uint8_t> data;
  ASSERT_TRUE(fake_.GetValue(kUser, kPolicies + "\\3\\func7", "param1", &type, &data));
  EXPECT_EQ(type, ValueType::kDword);
  EXPECT_EQ(data, DwordBytes(20));
}

TEST_F(ParameterStoreTest, EveryLoadFormReadsItsOwnKey) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.per_scheme);
    // The four places a load could read from hold 1 to 4, so a wrong store or key shows in the
    // value returned.
    fake_.PutDword(kMachine, kSchemes + c.per_scheme, "param0", 1);
    fake_.PutDword(kMachine, kSchemes + c.common, "param0", 2);
    fake_.PutDword(kUser, kPolicies + c.per_scheme, "param0", 3);
    fake_.PutDword(kUser, kPolicies + c.common, "param0", 4);
    ZELValueArray values;
    EXPECT_EQ(store_.LoadParameter(c.id, c.scheme, 1, values), 1);
    EXPECT_EQ(values, ZELValueArray{1});
    // In the form without a scheme the 1 is the count, not a scheme number.
    EXPECT_EQ(store_.LoadParameter(c.id, 1, values), 1);
    EXPECT_EQ(values, ZELValueArray{2});
    EXPECT_EQ(store_.LoadParameterCU(c.id, c.scheme, 1, values), 1);
    EXPECT_EQ(values, ZELValueArray{3});
    EXPECT_EQ(store_.LoadParameterCU(c.id, 1, values), 1);
    EXPECT_EQ(values, ZELValueArray{4});
  }
}

// The second save overwrites the first, since both go to the same key. The last check shows that
// the common form is not filed under scheme 0.
TEST_F(ParameterStoreTest, CommonFormIsSharedByAllSchemes) {
  ASSERT_EQ(store_.SaveParameter(5, {1, 2}), 1);
  ASSERT_EQ(store_.SaveParameter(5, {9, 8}), 1);
  ZELValueArray values;
  ASSERT_EQ(store_.LoadParameterCU(5, 2, values), 1);
  EXPECT_EQ(values, (ZELValueArray{9, 8}));
  EXPECT_FALSE(fake_.HasKey(kUser, kPolicies + "\\0"));
}

// A save writes only the indexes it was given. After {1, 2} and then {7}, the key holds 7 and 2,
// so a reader must know how many values are current.
TEST_F(ParameterStoreTest, ShorterSaveKeepsHigherValues) {
  ASSERT_EQ(store_.SaveParameter(5, 1, {1, 2}), 1);
  ASSERT_EQ(store_.SaveParameter(5, 1, {7}), 1);
  EXPECT_EQ(Dword(kUser, kPolicies + "\\1\\func5", "param0"), 7u);
  EXPECT_EQ(Dword(kUser, kPolicies + "\\1\\func5", "param1"), 2u);
}

// No values to write is a success, and the key is still created.
TEST_F(ParameterStoreTest, EmptySaveCreatesTheKeyOnly) {
  EXPECT_EQ(store_.SaveParameter(5, 1, {}), 1);
  EXPECT_TRUE(fake_.HasKey(kUser, kPolicies + "\\1\\func5"));
  EXPECT_FALSE(HasValue(kUser, kPolicies + "\\1\\func5", "param0"));
}

// Values are written in index order without rollback: param0 keeps its 1, param1 fails and param2
// is not attempted.
TEST_F(ParameterStoreTest, SaveStopsAtTheFirstFailedWrite) {
  fake_.FailSetValue("param1");
  EXPECT_EQ(store_.SaveParameter(5, 1, {1, 2, 3}), 0);
  EXPECT_EQ(Dword(kUser, kPolicies + "\\1\\func5", "param0"), 1u);
  EXPECT_FALSE(HasValue(kUser, kPolicies + "\\1\\func5", "param1"));
  EXPECT_FALSE(HasValue(kUser, kPolicies + "\\1\\func5", "param2"));
}

TEST_F(ParameterStoreTest, SaveFailsWhenTheKeyCannotBeCreated) {
  fake_.DenyWrites(kUser, true);
  EXPECT_EQ(store_.SaveParameter(5, 1, {1}), 0);
  EXPECT_EQ(store_.SaveParameter(5, {1}), 0);
  // Neither form leaves even the base key behind when creation is refused.
  EXPECT_FALSE(fake_.HasKey(kUser, kPolicies));
}

// The array is changed only once the key has been opened, so a missing key leaves the old
// contents.
TEST_F(ParameterStoreTest, LoadMissingKeyLeavesValuesUntouched) {
  ZELValueArray values{42, 43};
  EXPECT_EQ(store_.LoadParameter(5, 1, 2, values), 0);
  EXPECT_EQ(store_.LoadParameterCU(5, 2, values), 0);
  EXPECT_EQ(values, (ZELValueArray{42, 43}));
}

TEST_F(ParameterStoreTest, LoadReadsExactlyCountValues) {
  const std::string key = kSchemes + "\\1\\func5";
  fake_.PutDword(kMachine, key, "param0", 11);
  fake_.PutDword(kMachine, key, "param1", 0xFFFFFFFF);
  fake_.PutDword(kMachine, key, "param2", 33);
  // Longer than the count, so the load has to shrink it to two. The third stored value is ignored,
  // and 0xFFFFFFFF is an ordinary value, not an error mark.
  ZELValueArray values{99, 98, 97, 96};
  EXPECT_EQ(store_.LoadParameter(5, 1, 2, values), 1);
  EXPECT_EQ(values, (ZELValueArray{11, 0xFFFFFFFF}));
}

// With the key present, such a count succeeds and empties the array. INT32_MIN is included because
// it would become a huge number if it were taken as unsigned.
TEST_F(ParameterStoreTest, CountOfZeroOrLessGivesEmptyValues) {
  fake_.PutDword(kMachine, kSchemes + "\\1\\func5", "param0", 11);
  for (int32_t count : {0, -1, INT32_MIN}) {
    ZELValueArray values{1, 2};
    EXPECT_EQ(store_.LoadParameter(5, 1, count, values), 1) << count;
    EXPECT_TRUE(values.empty()) << count;
  }
}

// Once the key is open the old contents are dropped and values are added as they are read. The 99
// is gone, param0 gives 11, and the missing param1 makes the result 0.
TEST_F(ParameterStoreTest, LoadKeepsTheValuesReadBeforeAFailure) {
  fake_.PutDword(kMachine, kSchemes + "\\1\\func5", "param0", 11);
  ZELValueArray values{99};
  EXPECT_EQ(store_.LoadParameter(5, 1, 2, values), 0);
  EXPECT_EQ(values, ZELValueArray{11});
}

struct BadValueCase {
  const char* name;
  ValueType type;
  std::vector<uint8_t> data;
};

// Type and size must both match. The string "5" with its terminator is exactly four bytes, as are
// the binary and big-endian cases, so only the type rules those out; the long and short DWORDs
// fail on size alone.
TEST_F(ParameterStoreTest, OnlyFourByteDwordsAreParameters) {
  const BadValueCase cases[] = {
      {"one-digit string", ValueType::kString, testing::Utf16BytesZ("5")},
      {"binary", ValueType::kBinary, DwordBytes(5)},
      {"qword", ValueType::kQword, {5, 0, 0, 0, 0, 0, 0, 0}},
      {"long dword", ValueType::kDword, {5, 0, 0, 0, 0}},
      {"short dword", ValueType::kDword, {5, 0}},
      {"big-endian dword", ValueType::kDwordBigEndian, {0, 0, 0, 5}},
  };
  for (const BadValueCase& c : cases) {
    fake_.PutValue(kUser, kPolicies + "\\func5", "param0", c.type, c.data);
    // The 99 must vanish, since the key opens and the failure comes at the first value.
    ZELValueArray values{99};
    EXPECT_EQ(store_.LoadParameterCU(5, 1, values), 0) << c.name;
    EXPECT_TRUE(values.empty()) << c.name;
  }
}

TEST_F(ParameterStoreTest, SavedValuesLoadBackFromTheUserStore) {
  ASSERT_EQ(store_.SaveParameter(0xFFFFFFFFu, -1, {0, 1, 0x80000000u}), 1);
  ZELValueArray values;
  ASSERT_EQ(store_.LoadParameterCU(0xFFFFFFFFu, -1, 3, values), 1);
  EXPECT_EQ(values, (ZELValueArray{0, 1, 0x80000000u}));
  // A save does not reach the machine-wide store, so the same key cannot be loaded from there.
  EXPECT_EQ(store_.LoadParameter(0xFFFFFFFFu, -1, 3, values), 0) << "not machine-wide yet";
}

// The store holds at most one key, closes it when it opens the next one and
// when it is destroyed, and a key left open by a failure does not get in the
// way of what follows.
TEST_F(ParameterStoreTest, HoldsAtMostOneKey) {
  fake_.PutDword(kUser, kPolicies + "\\1\\func5", "param0", 1);
  ZELValueArray values;
  // Only param0 exists, so reading two values fails after the key was opened. The save that
  // follows needs the same key for writing.
  EXPECT_EQ(store_.LoadParameterCU(5, 1, 2, values), 0);
  EXPECT_LE(counting_.open_keys(), 1);
  EXPECT_EQ(store_.SaveParameter(5, 1, {3, 4}), 1);
  EXPECT_LE(counting_.open_keys(), 1);
  EXPECT_EQ(store_.LoadParameterCU(5, 1, 2, values), 1);
  EXPECT_EQ(values, (ZELValueArray{3, 4}));
  EXPECT_LE(counting_.open_keys(), 1);
}

// The inner block ends the store's life while the counting registry is still there to be asked.
// Both a failed load and a failed save come first, so the key at stake is one left over from an
// error.
TEST(ParameterStoreLifetime, DestructionClosesTheHeldKey) {
  testing::FakeRegistry fake;
  testing::CountingRegistry counting(fake);
  fake.PutKey(kUser, kPolicies + "\\1\\func5");
  {
    CZELRegistry store(counting);
    ZELValueArray values;
    EXPECT_EQ(store.LoadParameterCU(5, 1, 1, values), 0);
    fake.FailSetValue("param0");
    EXPECT_EQ(store.SaveParameter(5, 1, {1}), 0);
    EXPECT_LE(counting.open_keys(), 1);
  }
  EXPECT_EQ(counting.open_keys(), 0);
}

}  // namespace
}  // namespace dezodi
