// Reads inside an atomic scope: one read transaction per hive, ended by the
// scope's first write there or by its end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/hive_dir_posix.h"
#include "platform/hive_values_posix.h"
#include "platform/posix/registry_posix.h"
#include "platform/text.h"

namespace dezodi::testing {
namespace {

using platform::KeyAccess;
using platform::PosixRegistry;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;

const auto Write = WriteDword;
const auto Read = ReadDword;

TEST(AtomicScopeReads, ShareOneSnapshotUntilTheFirstWriteThenSeeTheLatest) {
  TempHiveDir dir;
  PosixRegistry scoped, other;
  ASSERT_EQ(WinError::kSuccess, Write(other, kUser, "Data", 1));

  scoped.BeginAtomicScope();
  EXPECT_EQ(1, Read(scoped, kUser, "Data"));
  // Another writer is not held up by the scope's reads.
  ASSERT_EQ(WinError::kSuccess, Write(other, kUser, "Data", 2));
  EXPECT_EQ(1, Read(scoped, kUser, "Data"));
  // The first write ends the snapshot although another writer committed
  // after it was taken, and from then on the scope reads the latest state.
  EXPECT_EQ(WinError::kSuccess, Write(scoped, kUser, "Mine", 3));
  EXPECT_EQ(2, Read(scoped, kUser, "Data"));
  EXPECT_EQ(-1, Read(other, kUser, "Mine"));
  scoped.EndAtomicScope();

  EXPECT_EQ(3, Read(other, kUser, "Mine"));
  ASSERT_EQ(WinError::kSuccess, Write(other, kUser, "Data", 4));
  EXPECT_EQ(4, Read(scoped, kUser, "Data"));  // outside a scope: no snapshot
}

TEST(AtomicScopeReads, EndReleasesTheSnapshotOfEveryHive) {
  TempHiveDir dir;
  PosixRegistry scoped, other;
  ASSERT_EQ(WinError::kSuccess, Write(other, kMachine, "Data", 1));
  ASSERT_EQ(WinError::kSuccess, Write(other, kUser, "Data", 1));

  scoped.BeginAtomicScope();
  EXPECT_EQ(1, Read(scoped, kMachine, "Data"));
  EXPECT_EQ(WinError::kSuccess, Write(scoped, kUser, "Data", 5));
  ASSERT_EQ(WinError::kSuccess, Write(other, kMachine, "Data", 2));
  EXPECT_EQ(1, Read(scoped, kMachine, "Data"));
  scoped.EndAtomicScope();

  scoped.BeginAtomicScope();
  EXPECT_EQ(2, Read(scoped, kMachine, "Data"));
  scoped.EndAtomicScope();
  EXPECT_EQ(5, Read(other, kUser, "Data"));
}

TEST(AtomicScopeReads, AKeyDeletedAfterTheSnapshotIsNotWrittenTo) {
  TempHiveDir dir;
  PosixRegistry scoped, other;
  ASSERT_EQ(WinError::kSuccess, Write(other, kUser, "Parent\\Child", 1));

  scoped.BeginAtomicScope();
  std::unique_ptr<RegistryKey> child;
  ASSERT_EQ(WinError::kSuccess,
            scoped.OpenKey(kUser, Widen("Parent\\Child"), KeyAccess::kAllAccess, &child));
  std::unique_ptr<RegistryKey> parent;
  ASSERT_EQ(WinError::kSuccess,
            other.OpenKey(kUser, Widen("Parent"), KeyAccess::kAllAccess, &parent));
  ASSERT_EQ(WinError::kSuccess, other.DeleteKey(*parent, Widen("Child")));
  const uint8_t bytes[4] = {7, 0, 0, 0};
  EXPECT_EQ(WinError::kKeyDeleted,
            scoped.SetValue(*child, Widen("v"), ValueType::kDword, bytes, 4));
  // The path is made again by a create in the same scope.
  EXPECT_EQ(WinError::kSuccess, Write(scoped, kUser, "Parent\\Child", 8));
  scoped.EndAtomicScope();
  EXPECT_EQ(8, Read(other, kUser, "Parent\\Child"));
}

}  // namespace
}  // namespace dezodi::testing
