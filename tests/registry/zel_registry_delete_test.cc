/*
 * Checks that DeleteRegistry removes the command lists of scheme keys and leaves everything else
 * under them alone. It first needs write access to the maker key, then walks the subkeys of the
 * scheme base and deletes "cmd" where the name is all digits. Problems with a single key do not
 * change the result, which is 0 only when access or the base key is missing in these tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/counting_registry.h"
#include "registry/registry_paths.h"
#include "registry/zel_registry.h"
#include "support/fake_registry.h"

namespace dezodi {
namespace {

using platform::RegistryRoot;
using platform::ValueType;

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
const std::string kSchemes = paths::kSchemeBase;

class DeleteRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_.PutKey(kMachine, paths::kMakerKey); }

  // Plants one value to be deleted and two that must survive. The three bytes are no valid record,
  // which does not matter because deletion does not parse the list.
  void PutScheme(const std::string& name) {
    fake_.PutValue(kMachine, kSchemes + "\\" + name, "cmd", ValueType::kBinary, {1, 2, 3});
    fake_.PutString(kMachine, kSchemes + "\\" + name, "SchemeGUID", "g-" + name);
    fake_.PutDword(kMachine, kSchemes + "\\" + name + "\\func1", "param0", 4);
  }
  bool HasCmd(const std::string& name) {
    return fake_.GetValue(kMachine, kSchemes + "\\" + name, "cmd", nullptr, nullptr);
  }

  testing::FakeRegistry fake_;
  testing::CountingRegistry counting_{fake_};
  CZELRegistry store_{counting_};
};

TEST_F(DeleteRegistryTest, DeletesOnlyTheCommandListsOfSchemeKeys) {
  for (const char* name : {"0", "1", "12", "func5"}) PutScheme(name);
  EXPECT_EQ(store_.DeleteRegistry(), 1);
  for (const char* name : {"0", "1", "12"}) {
    EXPECT_FALSE(HasCmd(name)) << name;
    EXPECT_TRUE(fake_.GetValue(kMachine, kSchemes + "\\" + name, "SchemeGUID", nullptr, nullptr))
        << name;
    uint32_t v;
    EXPECT_TRUE(fake_.GetDword(kMachine, kSchemes + "\\" + name + "\\func1", "param0", &v));
  }
  // This key has a "cmd" value too, but its name is not a number.
  EXPECT_TRUE(HasCmd("func5"));
  EXPECT_EQ(store_.DeleteRegistry(), 1) << "nothing left to delete is no error";
  // The store may keep its last key open between calls, so the limit is one and not zero.
  EXPECT_LE(counting_.open_keys(), 1);
}

// A sign, a letter or a space anywhere rules the name out, so the list under "-1" stays.
TEST_F(DeleteRegistryTest, NamesMustBeAllDigits) {
  for (const char* name : {"-1", "1a", " 2", "3"}) PutScheme(name);
  EXPECT_EQ(store_.DeleteRegistry(), 1);
  EXPECT_TRUE(HasCmd("-1"));
  EXPECT_TRUE(HasCmd("1a"));
  EXPECT_TRUE(HasCmd(" 2"));
  EXPECT_FALSE(HasCmd("3"));
}

TEST_F(DeleteRegistryTest, ANameTooLongForTheRoomEndsTheScan) {
  // Enumerated in sorted order: "0", "1", the long name, "12".
  const std::string long_name = "1" + std::string(39, '0');
  // 31 characters long, and sorted between "0" and "1", so the scan reaches it before the
  // 40-character name that stops it.
  const std::string longest_fitting = "0" + std::string(30, '5');
  for (const std::string& name :
       {std::string("0"), std::string("1"), long_name, std::string("12"), longest_fitting}) {
    PutScheme(name);
  }
  EXPECT_EQ(store_.DeleteRegistry(), 1);
  EXPECT_FALSE(HasCmd("0"));
  EXPECT_FALSE(HasCmd(longest_fitting)) << "31 characters fit";
  EXPECT_FALSE(HasCmd("1"));
  EXPECT_TRUE(HasCmd(long_name));
  // A proper scheme name, but it sorts after the long one and is not reached. The result is still
  // 1.
  EXPECT_TRUE(HasCmd("12"));
}

// One character more than the longest name that fits. It sorts before "8", so the scan ends at its
// first entry and deletes nothing, yet reports 1.
TEST_F(DeleteRegistryTest, ThirtyTwoCharactersDoNotFit) {
  const std::string name(32, '7');
  PutScheme(name);
  PutScheme("8");
  EXPECT_EQ(store_.DeleteRegistry(), 1);
  EXPECT_TRUE(HasCmd(name));
  EXPECT_TRUE(HasCmd("8"));
}

// Unlike a name that is too long, a key that cannot be opened does not end the scan: "3" is still
// handled.
TEST_F(DeleteRegistryTest, ASchemeKeyThatCannotBeOpenedIsSkipped) {
  for (const char* name : {"1", "2", "3"}) PutScheme(name);
  fake_.DenyOpen(kMachine, kSchemes + "\\2");
  EXPECT_EQ(store_.DeleteRegistry(), 1);
  EXPECT_FALSE(HasCmd("1"));
  EXPECT_TRUE(HasCmd("2"));
  EXPECT_FALSE(HasCmd("3"));
}

TEST_F(DeleteRegistryTest, WithoutWriteAccessNothingIsDeleted) {
  PutScheme("1");
  fake_.DenyOpen(kMachine, paths::kMakerKey);
  EXPECT_EQ(store_.CheckWriteAccess(), 0);
  EXPECT_EQ(store_.DeleteRegistry(), 0);
  EXPECT_TRUE(HasCmd("1"));
}

// A missing base key is a failure, while one without subkeys is a success with nothing to do.
TEST_F(DeleteRegistryTest, WithoutSchemeBaseKeyTheResultIsZero) {
  EXPECT_EQ(store_.DeleteRegistry(), 0);
  fake_.PutKey(kMachine, kSchemes);
  EXPECT_EQ(store_.DeleteRegistry(), 1);
}

// Uses its own registry because the fixture plants the maker key in SetUp. Unlike other calls, the
// probe must leave no key open at all.
TEST(CheckWriteAccess, ProbesTheMakerKeyAndClosesIt) {
  testing::FakeRegistry fake;
  testing::CountingRegistry counting(fake);
  CZELRegistry store(counting);
  EXPECT_EQ(store.CheckWriteAccess(), 0) << "no maker key";
  fake.PutKey(kMachine, paths::kMakerKey);
  EXPECT_EQ(store.CheckWriteAccess(), 1);
  EXPECT_EQ(counting.open_keys(), 0);
  EXPECT_FALSE(fake.HasKey(kMachine, kSchemes)) << "the probe creates nothing";
}

}  // namespace
}  // namespace dezodi
