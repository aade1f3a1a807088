// The contract suite on the in-memory fake, and the fake's own test API that
// other suites build their fixtures with.
#include <gtest/gtest.h>

#include "platform/registry_contract.h"
#include "platform/text.h"
#include "support/fake_registry.h"

namespace dezodi::testing {
namespace {

using platform::KeyAccess;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

// Sets only the name and the factory. The root, scratch path and sort order keep their defaults,
// so the suite runs below the current user's root and expects upper-case ordering, and both hooks
// stay empty.
RegistryContractTarget FakeTarget() {
  RegistryContractTarget target;
  target.name = "Fake";
  // Each call builds a new FakeRegistry, so no keys carry over from one contract test to the next.
  target.make = [] { return std::unique_ptr<platform::Registry>(new FakeRegistry); };
  return target;
}

INSTANTIATE_TEST_SUITE_P(Fake, RegistryContract, ::testing::Values(FakeTarget()),
                         RegistryContractTargetName);

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;

TEST(FakeRegistryTestApi, PutAndGetGoThroughTheSameNamesAsTheInterface) {
  FakeRegistry registry;
  registry.PutDword(kMachine, "Software\\Maker", "Param0", 7);
  registry.PutString(kUser, "A\\B", "Name", "Grüße");
  registry.PutKey(kUser, "Empty\\Key");

  // Lookups ignore case: the key was put as "Software\\Maker".
  EXPECT_TRUE(registry.HasKey(kMachine, "SOFTWARE\\maker"));
  EXPECT_TRUE(registry.HasKey(kUser, "Empty\\Key"));
  // The path exists below kUser only; the two roots must not share keys.
  EXPECT_FALSE(registry.HasKey(kMachine, "A\\B"));
  uint32_t value = 0;
  EXPECT_TRUE(registry.GetDword(kMachine, "Software\\Maker", "PARAM0", &value));
  EXPECT_EQ(7u, value);
  EXPECT_FALSE(registry.GetDword(kUser, "A\\B", "Name", &value));  // not a DWORD

  std::unique_ptr<platform::RegistryKey> key;
  ASSERT_EQ(WinError::kSuccess, registry.OpenKey(kUser, Widen("a\\b"), KeyAccess::kRead, &key));
  ValueType type;
  uint8_t data[32];
  // In and out: the buffer's capacity in bytes going in, the value's length in bytes coming back.
  uint32_t size = sizeof data;
  ASSERT_EQ(WinError::kSuccess, registry.QueryValue(*key, Widen("name"), &type, data, &size));
  EXPECT_EQ(ValueType::kString, type);
  // The size counts bytes and FromBuffer takes characters of two bytes: 12 / 2 = 6, the terminator
  // included. The text compared has five, so the terminator must not end up in the result.
  EXPECT_EQ(FromUtf8("Grüße"), FromBuffer(reinterpret_cast<const ZELCHAR*>(data), size / 2));
  EXPECT_EQ(12u, size);  // five characters and the terminator
}

TEST(FakeRegistryTestApi, DenyWritesActsAsAReadOnlyHive) {
  FakeRegistry registry;
  registry.PutDword(kMachine, "Software\\Maker", "v", 1);
  registry.DenyWrites(kMachine, true);
  std::unique_ptr<platform::RegistryKey> key;
  EXPECT_EQ(WinError::kSuccess,
            registry.OpenKey(kMachine, Widen("Software\\Maker"), KeyAccess::kRead, &key));
  EXPECT_EQ(WinError::kAccessDenied,
            registry.OpenKey(kMachine, Widen("Software\\Maker"), KeyAccess::kWrite, &key));
  // Creating a key that already exists, with read access, changes nothing and so passes on a
  // denied root.
  EXPECT_EQ(WinError::kSuccess,
            registry.CreateKey(kMachine, Widen("Software\\Maker"), KeyAccess::kRead, &key));
  // Read access does not help here: the missing key would have to be added, which is a write.
  EXPECT_EQ(WinError::kAccessDenied,
            registry.CreateKey(kMachine, Widen("Software\\New"), KeyAccess::kRead, &key));
  // The denial covers one root; the other still takes new keys.
  EXPECT_EQ(WinError::kSuccess, registry.CreateKey(kUser, Widen("X"), KeyAccess::kAllAccess, &key));
  // The test API still writes.
  registry.PutDword(kMachine, "Software\\Maker", "v", 2);
  uint32_t value = 0;
  EXPECT_TRUE(registry.GetDword(kMachine, "Software\\Maker", "v", &value));
  EXPECT_EQ(2u, value);
}

TEST(FakeRegistryTestApi, FailSetValueFailsTheNextWritesOfThatName) {
  FakeRegistry registry;
  std::unique_ptr<platform::RegistryKey> key;
  ASSERT_EQ(WinError::kSuccess, registry.CreateKey(kUser, Widen("K"), KeyAccess::kAllAccess, &key));
  uint8_t four[4] = {1, 0, 0, 0};
  registry.FailSetValue("param1", 2);
  // Taken after CreateKey, so the difference at the end comes from the SetValue calls alone.
  int before = registry.write_count();
  EXPECT_EQ(WinError::kSuccess,
            registry.SetValue(*key, Widen("param0"), ValueType::kDword, four, 4));
  // Uses up the first of the two failures; the write to param0 before it used none.
  EXPECT_EQ(WinError::kWriteFault,
            registry.SetValue(*key, Widen("param1"), ValueType::kDword, four, 4));
  // The name matches without regard to case, so this is the second failure.
  EXPECT_EQ(WinError::kWriteFault,
            registry.SetValue(*key, Widen("PARAM1"), ValueType::kDword, four, 4));
  EXPECT_EQ(WinError::kSuccess,
            registry.SetValue(*key, Widen("param1"), ValueType::kDword, four, 4));
  // Four attempts, two of them refused: only the successful writes are counted.
  EXPECT_EQ(before + 2, registry.write_count());
}

TEST(FakeRegistryTestApi, DenyOpenRefusesOneKeyByFullPath) {
  FakeRegistry registry;
  registry.PutKey(kUser, "A\\B");
  registry.DenyOpen(kUser, "a\\b");
  std::unique_ptr<platform::RegistryKey> key;
  EXPECT_EQ(WinError::kAccessDenied,
            registry.OpenKey(kUser, Widen("A\\B"), KeyAccess::kRead, &key));
  // The denial is for the exact path, so the parent still opens.
  EXPECT_EQ(WinError::kSuccess, registry.OpenKey(kUser, Widen("A"), KeyAccess::kRead, &key));
  // An empty path opens the root itself, even though nothing was put below this one.
  EXPECT_EQ(WinError::kSuccess, registry.OpenKey(kMachine, Widen(""), KeyAccess::kRead, &key));
}

}  // namespace
}  // namespace dezodi::testing
