// Reads inside an atomic scope: one snapshot per hive, which the scope's
// writes there continue from; a write after another process's commit
// stores nothing and asks for the call to run again. Faults fail the scope.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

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
using platform::ScopeEnd;
using platform::ValueType;
using platform::WinError;

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;

const auto Write = WriteDword;
const auto Read = ReadDword;

TEST(AtomicScopeReads, AWriteAfterAnotherWritersCommitStoresNothingAndTheRunAgainHoldsTheLock) {
  TempHiveDir dir;
  PosixRegistry scoped, other;
  ASSERT_EQ(WinError::kSuccess, Write(other, kUser, "Data", 1));

  scoped.BeginAtomicScope();
  EXPECT_EQ(1, Read(scoped, kUser, "Data"));
  // Another writer is not held up by the scope's reads.
  ASSERT_EQ(WinError::kSuccess, Write(other, kUser, "Data", 2));
  EXPECT_EQ(1, Read(scoped, kUser, "Data"));
  // What the scope read is stale now: writing from it would lose "2".
  EXPECT_EQ(WinError::kSharingViolation, Write(scoped, kUser, "Mine", 3));
  EXPECT_EQ(-1, Read(scoped, kUser, "Data"));  // refused as well
  EXPECT_EQ(ScopeEnd::kRetry, scoped.EndAtomicScope().end);
  EXPECT_EQ(-1, Read(other, kUser, "Mine"));

  scoped.BeginAtomicScope();
  EXPECT_EQ(2, Read(scoped, kUser, "Data"));
  EXPECT_EQ(WinError::kSuccess, Write(scoped, kUser, "Mine", 3));
  EXPECT_EQ(ScopeEnd::kCommitted, scoped.EndAtomicScope().end);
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
  // A hive the scope only reads may change meanwhile.
  ASSERT_EQ(WinError::kSuccess, Write(other, kMachine, "Data", 2));
  EXPECT_EQ(1, Read(scoped, kMachine, "Data"));
  EXPECT_EQ(ScopeEnd::kCommitted, scoped.EndAtomicScope().end);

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
  EXPECT_NE(WinError::kSuccess, scoped.SetValue(*child, Widen("v"), ValueType::kDword, bytes, 4));
  EXPECT_EQ(ScopeEnd::kRetry, scoped.EndAtomicScope().end);

  // The run again sees the key gone and makes the path anew.
  scoped.BeginAtomicScope();
  EXPECT_EQ(WinError::kFileNotFound,
            scoped.OpenKey(kUser, Widen("Parent\\Child"), KeyAccess::kAllAccess, &child));
  EXPECT_EQ(WinError::kSuccess, Write(scoped, kUser, "Parent\\Child", 8));
  EXPECT_EQ(ScopeEnd::kCommitted, scoped.EndAtomicScope().end);
  EXPECT_EQ(8, Read(other, kUser, "Parent\\Child"));
}

// Overwrites every page of the user hive after the first (the schema's)
// with garbage: its tables can no longer be read.
void CorruptTables(const std::string& hive_file) {
  int fd = open(hive_file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  off_t size = lseek(fd, 0, SEEK_END);
  std::vector<char> garbage(static_cast<size_t>(size > 4096 ? size - 4096 : 0), '\x5a');
  ASSERT_EQ(static_cast<ssize_t>(garbage.size()), pwrite(fd, garbage.data(), garbage.size(), 4096));
  close(fd);
}

TEST(AtomicScopeFaults, ACorruptHiveIsNotTakenForAnEmptyOneAndNothingIsWrittenAfter) {
  TempHiveDir dir;
  {
    PosixRegistry setup;
    ASSERT_EQ(WinError::kSuccess, Write(setup, kUser, "Data", 1));
    ASSERT_EQ(WinError::kSuccess, Write(setup, kMachine, "Data", 1));
  }  // the last connection folds the log into the file
  CorruptTables(dir.path() + "/user.hive");

  PosixRegistry scoped;
  scoped.BeginAtomicScope();
  std::unique_ptr<RegistryKey> key;
  WinError read = scoped.OpenKey(kUser, Widen("Data"), KeyAccess::kRead, &key);
  EXPECT_NE(WinError::kSuccess, read);
  EXPECT_NE(WinError::kFileNotFound, read);
  // The rest of the call is refused, also in the sound hive.
  EXPECT_EQ(read, Write(scoped, kMachine, "Other", 2));
  platform::ScopeResult end = scoped.EndAtomicScope();
  EXPECT_EQ(ScopeEnd::kFailed, end.end);
  EXPECT_EQ(read, end.error);
  EXPECT_EQ(dir.path() + "/user.hive", end.hive);
  EXPECT_TRUE(end.stored.empty());

  PosixRegistry fresh;
  EXPECT_EQ(-1, Read(fresh, kMachine, "Other"));
  EXPECT_EQ(1, Read(fresh, kMachine, "Data"));
}

TEST(AtomicScopeFaults, AFailedScopeStoresNothingAndTheNextStartsClean) {
  TempHiveDir dir;
  PosixRegistry scoped, other;
  scoped.BeginAtomicScope();
  ASSERT_EQ(WinError::kSuccess, Write(scoped, kUser, "Data", 1));
  ASSERT_EQ(WinError::kSuccess, Write(scoped, kMachine, "Data", 1));
  scoped.FailAtomicScope(WinError::kWriteFault);
  EXPECT_EQ(WinError::kWriteFault, Write(scoped, kUser, "More", 2));
  platform::ScopeResult end = scoped.EndAtomicScope();
  EXPECT_EQ(ScopeEnd::kFailed, end.end);
  EXPECT_EQ(WinError::kWriteFault, end.error);
  EXPECT_EQ(-1, Read(other, kUser, "Data"));
  EXPECT_EQ(-1, Read(other, kMachine, "Data"));

  scoped.BeginAtomicScope();
  EXPECT_EQ(WinError::kSuccess, Write(scoped, kUser, "Data", 3));
  EXPECT_EQ(ScopeEnd::kCommitted, scoped.EndAtomicScope().end);
  EXPECT_EQ(3, Read(other, kUser, "Data"));
}

}  // namespace
}  // namespace dezodi::testing
