/*
 * Exercises RepairRegistry on a fake registry filled with numbered policy keys and a
 * current-policy value. The second argument selects reporting (0) or deletion of broken policies
 * (1). The result is the highest intact policy number when the current policy is broken, and -1
 * when there is nothing to fall back from or to. The fixture's tests go through a
 * CountingRegistry, so a key left open fails the test as well; the number-range test uses the fake
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;
const std::string kPowerCfg = paths::kPowerCfgKey;
const std::string kPolicies = paths::kPowerPoliciesKey;

class RepairRegistryTest : public ::testing::Test {
 protected:
  // Runs after the tests with denied keys too, so the early exits of RepairRegistry must also
  // release what they opened.
  void TearDown() override { EXPECT_EQ(registry_.open_keys(), 0) << "a key was left open"; }

  void PutIntact(const std::string& name) {
    fake_.PutString(kUser, kPolicies + "\\" + name, "Name", "Policy " + name);
  }
  // A policy without "Name", with a few nested subkeys.
  void PutBroken(const std::string& name) {
    const std::string key = kPolicies + "\\" + name;
    fake_.PutDword(kUser, key, "Other", 1);
    // DeletionStopsAtTheFirstFailure depends on this shape: "a" holds "b" and then "c", and "d"
    // comes after "a".
    fake_.PutDword(kUser, key + "\\a\\b", "x", 1);
    fake_.PutKey(kUser, key + "\\a\\c");
    fake_.PutKey(kUser, key + "\\d");
  }
  // Takes text, not a number, so tests can store spellings such as " 7".
  void SetCurrent(const std::string& text) {
    fake_.PutString(kUser, kPowerCfg, "CurrentPowerPolicy", text);
  }
  // Also accepts a path below a policy, such as "3\\a\\b".
  bool Has(const std::string& name) { return fake_.HasKey(kUser, kPolicies + "\\" + name); }

  // Policies 0, 1, 2 intact, 3 without "Name", 3 current.
  void PutBrokenCurrent() {
    for (const char* n : {"0", "1", "2"}) PutIntact(n);
    PutBroken("3");
    SetCurrent("3");
  }

  // Must stay declared before registry_, which binds a reference to it and is destroyed first.
  testing::FakeRegistry fake_;
  testing::CountingRegistry registry_{fake_};
};

TEST_F(RepairRegistryTest, ReportsTheFallbackWithoutDeleting) {
  PutBrokenCurrent();
  // Taken after the setup writes, so an equal count later shows that the report run wrote nothing
  // at all.
  int writes = fake_.write_count();
  EXPECT_EQ(RepairRegistry(registry_, 0), 2);
  EXPECT_TRUE(Has("3\\a\\b"));
  EXPECT_EQ(fake_.write_count(), writes);
}

TEST_F(RepairRegistryTest, DeletesTheBrokenPolicyWithAllItsSubkeys) {
  PutBrokenCurrent();
  EXPECT_EQ(RepairRegistry(registry_, 1), 2);
  EXPECT_FALSE(Has("3"));
  for (const char* n : {"0", "1", "2"}) EXPECT_TRUE(Has(n)) << n;
  std::vector<uint8_t> current;
  ASSERT_TRUE(fake_.GetValue(kUser, kPowerCfg, "CurrentPowerPolicy", nullptr, &current));
  // Only the return value names the fallback, 2; the stored value still says 3 although that
  // policy's key is gone.
  EXPECT_EQ(current, testing::Utf16BytesZ("3")) << "the current policy is not changed";
}

// Deleting a key while enumerating by index moves the later ones down. Once "1" at index 1 is
// gone, "2" takes index 1, and a scan that stepped on to index 2 would miss it. The result is -1
// because the current policy, 0, is intact.
TEST_F(RepairRegistryTest, AdjacentBrokenPoliciesAreAllDeleted) {
  PutIntact("0");
  PutBroken("1");
  PutBroken("2");
  PutIntact("3");
  SetCurrent("0");
  EXPECT_EQ(RepairRegistry(registry_, 1), -1);
  EXPECT_FALSE(Has("1"));
  EXPECT_FALSE(Has("2"));
  EXPECT_TRUE(Has("0"));
  EXPECT_TRUE(Has("3"));
}

// The report run comes first because the second run removes both policies, the current one
// included. Deletion does not depend on finding a fallback.
TEST_F(RepairRegistryTest, NoIntactPolicyGivesMinusOne) {
  PutBroken("0");
  PutBroken("1");
  SetCurrent("1");
  EXPECT_EQ(RepairRegistry(registry_, 0), -1);
  EXPECT_EQ(RepairRegistry(registry_, 1), -1);
  EXPECT_FALSE(Has("0"));
  EXPECT_FALSE(Has("1"));
}

TEST_F(RepairRegistryTest, UnreadableCurrentPolicyMeansNoneIsCurrent) {
  fake_.PutKey(kUser, kPowerCfg);
  for (const char* n : {"0", "1"}) PutIntact(n);
  // If an unread value counted as 0, this broken policy would pass for the current one and the
  // result would be 1, the highest intact number, instead of -1.
  PutBroken("0x");  // its number is 0, as an unread current value would be
  PutBroken("3");
  EXPECT_EQ(RepairRegistry(registry_, 0), -1) << "no value";
  fake_.PutDword(kUser, kPowerCfg, "CurrentPowerPolicy", 3);
  EXPECT_EQ(RepairRegistry(registry_, 0), -1) << "REG_DWORD";
  fake_.PutValue(kUser, kPowerCfg, "CurrentPowerPolicy", ValueType::kString,
                 testing::Utf16Bytes("3"));
  EXPECT_EQ(RepairRegistry(registry_, 0), -1) << "unterminated";
  fake_.PutValue(kUser, kPowerCfg, "CurrentPowerPolicy", ValueType::kExpandString,
                 testing::Utf16BytesZ("3"));
  EXPECT_EQ(RepairRegistry(registry_, 0), 1) << "expandable string is readable";
}

// Adds one layer at a time: nothing at all, then only the current value, then a policies key with
// no policies in it.
TEST_F(RepairRegistryTest, MissingKeysGiveMinusOne) {
  EXPECT_EQ(RepairRegistry(registry_, 1), -1);
  SetCurrent("0");
  EXPECT_EQ(RepairRegistry(registry_, 1), -1);
  fake_.PutKey(kUser, kPolicies);
  EXPECT_EQ(RepairRegistry(registry_, 1), -1);
}

// Leading spaces and zeros and trailing text do not matter: " 7" matches the broken "007", and "4
// (old)" counts as 4, which beats 1.
TEST_F(RepairRegistryTest, PolicyNumbersAreTakenFromTheStartOfTheName) {
  PutIntact("1");
  PutIntact("4 (old)");
  PutBroken("007");
  SetCurrent(" 7");
  EXPECT_EQ(RepairRegistry(registry_, 0), 4);
}

// Read as unsigned, -5 would be 4294967291 and would win over 1.
TEST_F(RepairRegistryTest, NumbersCompareSigned) {
  PutIntact("1");
  PutIntact("-5");
  PutBroken("2");
  SetCurrent("2");
  EXPECT_EQ(RepairRegistry(registry_, 0), 1);
}

// Out-of-range numbers saturate, in policy names and in the current policy
// alike, so 4294967297 never stands for policy 1.
TEST(RepairRegistryNumbers, BeyondThirtyTwoBitsSaturate) {
  const struct {
    const char* text;
    int32_t number;
    const char* same_number;  // that number, written out
  } cases[] = {{"2147483647", INT32_MAX, "2147483647"},
               {"2147483648", INT32_MAX, "2147483647"},
               {"-2147483649", INT32_MIN, "-2147483648"},
               {"4294967297", INT32_MAX, "2147483647"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    {
      // As the current policy: it is the broken policy of the same number.
      testing::FakeRegistry fake;
      // For 4294967297 the current number becomes 2147483647, which is the broken key, so the
      // fallback is 1. Wrapping would give 1, an intact policy, and the result would be -1.
      fake.PutString(kUser, kPowerCfg, "CurrentPowerPolicy", c.text);
      fake.PutDword(kUser, kPolicies + "\\" + c.same_number, "Other", 1);
      fake.PutString(kUser, kPolicies + "\\1", "Name", "Policy 1");
      EXPECT_EQ(RepairRegistry(fake, 0), 1);
    }
    {
      // As an intact policy's name: its number competes for the highest.
      testing::FakeRegistry fake;
      fake.PutString(kUser, kPowerCfg, "CurrentPowerPolicy", "5");
      fake.PutDword(kUser, kPolicies + "\\5", "Other", 1);
      fake.PutString(kUser, kPolicies + "\\1", "Name", "Policy 1");
      fake.PutString(kUser, kPolicies + "\\" + c.text, "Name", "Far");
      // The number below the range becomes INT32_MIN and loses to policy 1; the three others
      // become INT32_MAX and win.
      EXPECT_EQ(RepairRegistry(fake, 0), std::max(1, c.number));
    }
  }
}

struct NameCase {
  const char* name;
  ValueType type;
  // The raw bytes of the value, terminator included if there is one, so a case can leave it out or
  // have an odd length.
  std::vector<uint8_t> data;
  bool intact;
};

TEST_F(RepairRegistryTest, NameMustReadAsAString) {
  // The longest name that reads is 255 characters plus the terminator, 512 bytes; one character
  // more makes the policy broken. A value of zero bytes needs no terminator.
  const NameCase cases[] = {
      {"string", ValueType::kString, testing::Utf16BytesZ("Home"), true},
      {"expandable", ValueType::kExpandString, testing::Utf16BytesZ("%x%"), true},
      {"zero bytes", ValueType::kString, {}, true},
      {"255 characters", ValueType::kString, testing::Utf16BytesZ(std::string(255, 'n')), true},
      {"256 characters", ValueType::kString, testing::Utf16BytesZ(std::string(256, 'n')), false},
      {"unterminated", ValueType::kString, testing::Utf16Bytes("Home"), false},
      {"odd length", ValueType::kString, {'H', 0, 0}, false},
      {"dword", ValueType::kDword, {1, 0, 0, 0}, false},
  };
  SetCurrent("5");
  PutIntact("1");
  for (const NameCase& c : cases) {
    fake_.PutValue(kUser, kPolicies + "\\5", "Name", c.type, c.data);
    // Policy 5 is current, so -1 means its name was accepted and 1 means it was found broken and
    // policy 1 took over.
    EXPECT_EQ(RepairRegistry(registry_, 0), c.intact ? -1 : 1) << c.name;
  }
}

// Policy 2 has a good name but cannot be opened, so it is no candidate for the fallback although
// its number is higher than 1. It cannot be deleted either, and "4" must still go.
TEST_F(RepairRegistryTest, AnUnopenablePolicyIsBrokenAndStays) {
  PutIntact("1");
  PutIntact("2");
  PutBroken("4");
  fake_.DenyOpen(kUser, kPolicies + "\\2");
  SetCurrent("2");
  EXPECT_EQ(RepairRegistry(registry_, 1), 1);
  EXPECT_TRUE(Has("2"));
  EXPECT_FALSE(Has("4")) << "the scan goes on after a failed deletion";
}

TEST_F(RepairRegistryTest, DeletionStopsAtTheFirstFailure) {
  PutIntact("1");
  PutBroken("2");
  PutBroken("3");
  // The failure lies in the middle of the tree: "b" is already gone, while "c", its parents and
  // "d" remain. It ends the work on policy 2 only, and policy 3 is still deleted.
  fake_.DenyOpen(kUser, kPolicies + "\\2\\a\\c");
  SetCurrent("2");
  EXPECT_EQ(RepairRegistry(registry_, 1), 1);
  EXPECT_FALSE(Has("2\\a\\b")) << "deleted before the failure";
  EXPECT_TRUE(Has("2\\a\\c"));
  EXPECT_TRUE(Has("2\\d")) << "not reached";
  EXPECT_FALSE(Has("3"));
}

// Policy 2 is broken because it has no "Name", only a chain of 200 nested subkeys. TearDown also
// checks that the handles opened on the way down were released.
TEST_F(RepairRegistryTest, DeletesDeepTrees) {
  PutIntact("1");
  std::string path = kPolicies + "\\2";
  for (int i = 0; i < 200; ++i) path += "\\k";
  fake_.PutKey(kUser, path);
  SetCurrent("2");
  EXPECT_EQ(RepairRegistry(registry_, 1), 1);
  EXPECT_FALSE(Has("2"));
}

}  // namespace
}  // namespace dezodi
