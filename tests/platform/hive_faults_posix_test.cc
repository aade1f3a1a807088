// The write-fault hook other suites use to make one value's writes fail.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/hive_dir_posix.h"
#include "platform/posix/registry_posix.h"
#include "platform/text.h"
#include "support/posix/hive_faults.h"

namespace dezodi::testing {
namespace {

using platform::KeyAccess;
using platform::PosixRegistry;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

// Key K, which SetUp creates and Set and Get use, lies under this root; the first test also makes
// a K under the machine root.
constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;

class HiveFaultsTest : public ::testing::Test {
 protected:
  // Every test starts with key K present in an empty hive, so a -1 from Get afterwards means that
  // the value is missing.
  void SetUp() override {
    ASSERT_EQ(WinError::kSuccess,
              registry_.CreateKey(kUser, Widen("K"), KeyAccess::kAllAccess, &key_));
  }
  // Returns the error instead of asserting success, because the tests also expect kWriteFault from
  // it.
  WinError Set(const char* name, uint32_t value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    return registry_.SetValue(*key_, Widen(name), ValueType::kDword, bytes, 4);
  }
  // Opens K anew through the registry it is given, so a second registry object can be asked too.
  // The 64-bit result keeps -1 (no key or no value) apart from every DWORD, 0xFFFFFFFF included.
  int64_t Get(PosixRegistry& registry, const char* name) {
    std::unique_ptr<RegistryKey> key;
    if (registry.OpenKey(kUser, Widen("K"), KeyAccess::kRead, &key) != WinError::kSuccess)
      return -1;
    uint32_t value = 0, size = 4;
    if (registry.QueryValue(*key, Widen(name), nullptr, reinterpret_cast<uint8_t*>(&value),
                            &size) != WinError::kSuccess)
      return -1;
    return value;
  }

  // Declared first: the environment must name the new directory before registry_ is built, and the
  // directory must outlive registry_ and key_.
  TempHiveDir dir_;
  PosixRegistry registry_;
  std::unique_ptr<RegistryKey> key_;
};

TEST_F(HiveFaultsTest, WritesOfTheNamedValueFailUntilRemoved) {
  ASSERT_EQ(WinError::kSuccess, Set("param1", 1));
  // The fault is set as Param1 while the writes below use param1 and PARAM1, so it has to match
  // without regard to case.
  ASSERT_EQ(WinError::kSuccess,
            testing::InjectValueWriteFault(dir_.path(), kUser, Widen("Param1")));
  EXPECT_EQ(WinError::kWriteFault, Set("param1", 2));  // replacing
  EXPECT_EQ(WinError::kWriteFault, Set("PARAM1", 2));
  // The failed replacement leaves the earlier value 1 in place.
  EXPECT_EQ(1, Get(registry_, "param1"));
  EXPECT_EQ(WinError::kSuccess, Set("param2", 2));
  std::unique_ptr<RegistryKey> other;
  ASSERT_EQ(WinError::kSuccess,
            registry_.CreateKey(kUser, Widen("Other"), KeyAccess::kAllAccess, &other));
  uint8_t bytes[4] = {};
  // The fault goes by root and value name and not by key or type: a new binary param1 under
  // another key fails as well.
  EXPECT_EQ(WinError::kWriteFault,
            registry_.SetValue(*other, Widen("param1"), ValueType::kBinary, bytes, 4));  // new
  // The machine hive has faults of its own.
  std::unique_ptr<RegistryKey> machine;
  ASSERT_EQ(WinError::kSuccess, registry_.CreateKey(platform::RegistryRoot::kLocalMachine,
                                                    Widen("K"), KeyAccess::kAllAccess, &machine));
  EXPECT_EQ(WinError::kSuccess,
            registry_.SetValue(*machine, Widen("param1"), ValueType::kBinary, bytes, 4));

  ASSERT_EQ(WinError::kSuccess,
            testing::RemoveValueWriteFault(dir_.path(), kUser, Widen("param1")));
  EXPECT_EQ(WinError::kSuccess, Set("param1", 3));
  EXPECT_EQ(3, Get(registry_, "param1"));
  // Removing a fault that is already gone succeeds.
  EXPECT_EQ(WinError::kSuccess,
            testing::RemoveValueWriteFault(dir_.path(), kUser, Widen("param1")));
}

// A failed write inside a scope costs only that write.
TEST_F(HiveFaultsTest, FailedWriteInAScopeKeepsTheScopesOtherWrites) {
  ASSERT_EQ(WinError::kSuccess,
            testing::InjectValueWriteFault(dir_.path(), kUser, Widen("param1")));
  registry_.BeginAtomicScope();
  EXPECT_EQ(WinError::kSuccess, Set("param0", 10));
  EXPECT_EQ(WinError::kWriteFault, Set("param1", 11));
  EXPECT_EQ(WinError::kSuccess, Set("param2", 12));
  registry_.EndAtomicScope();
  // A second registry object reads after the scope has ended, so the answers do not come from the
  // object that wrote.
  PosixRegistry reader;
  EXPECT_EQ(10, Get(reader, "param0"));
  EXPECT_EQ(-1, Get(reader, "param1"));
  EXPECT_EQ(12, Get(reader, "param2"));
}

}  // namespace
}  // namespace dezodi::testing
