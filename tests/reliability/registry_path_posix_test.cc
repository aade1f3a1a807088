// The way from / to the registry directory: no directory on it may be one
// that another user can replace (his own, or writable by others without
// root's sticky bit), and no component may be a symbolic link. Otherwise
// opening the hives is refused, and the diagnosis names the directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "reliability/hive_test_util.h"

namespace dezodi::reliability {
namespace {

namespace fs = std::filesystem;
using platform::KeyAccess;
using platform::RegistryRoot;
using platform::WinError;

constexpr uid_t kOtherUser = 12345;

struct PathCase {
  const char* name;
  // Given the scratch directory, makes the way and answers the registry
  // directory and the component that must be named ("" when allowed).
  std::function<void(const fs::path& base, fs::path* registry, fs::path* named)> make;
};

TEST(RegistryPathPosixTest, NoDirectoryOnTheWayMayBeOneAnotherUserCanReplace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give directories to another user";
  const PathCase kCases[] = {
      {"an ancestor of another user",
       [](const fs::path& base, fs::path* registry, fs::path* named) {
         *named = base / "his";
         fs::create_directories(*named / "reg");
         ASSERT_EQ(chown(named->c_str(), kOtherUser, kOtherUser), 0);
         *registry = *named / "reg";
       }},
      {"an ancestor anyone may write",
       [](const fs::path& base, fs::path* registry, fs::path* named) {
         *named = base / "open";
         fs::create_directories(*named / "reg");
         chmod(named->c_str(), 0777);
         *registry = *named / "reg";
       }},
      {"an ancestor a group may write",
       [](const fs::path& base, fs::path* registry, fs::path* named) {
         *named = base / "group";
         fs::create_directories(*named / "reg");
         ASSERT_EQ(chown(named->c_str(), 0, kOtherUser), 0);
         chmod(named->c_str(), 0775);
         *registry = *named / "reg";
       }},
      {"a symbolic link on the way",
       [](const fs::path& base, fs::path* registry, fs::path* named) {
         fs::create_directories(base / "real" / "reg");
         *named = base / "link";
         fs::create_directory_symlink(base / "real", *named);
         *registry = *named / "reg";
       }},
      {"root's sticky directory anyone may write (allowed)",
       [](const fs::path& base, fs::path* registry, fs::path* named) {
         fs::create_directories(base / "sticky" / "reg");
         chmod((base / "sticky").c_str(), 01777);
         *registry = base / "sticky" / "reg";
         named->clear();
       }},
  };
  ScratchDir dir("registry-path");
  chmod(dir.path().c_str(), 0755);
  ScopedEnv writable("DEZODI_MACHINE_HIVE_READONLY", nullptr);
  int n = 0;
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path base = dir.path() / std::to_string(n++);
    fs::create_directories(base);
    fs::path registry, named;
    c.make(base, &registry, &named);
    ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", registry.c_str());
    platform::PosixRegistry hives;
    std::unique_ptr<platform::RegistryKey> key;
    const WinError opened =
        hives.CreateKey(RegistryRoot::kLocalMachine, Widen("Software"), KeyAccess::kWrite, &key);
    const platform::RootDiagnosis diagnosis = hives.DiagnoseRoot(RegistryRoot::kLocalMachine);
    if (named.empty()) {
      EXPECT_EQ(opened, WinError::kSuccess);
      EXPECT_EQ(diagnosis.error, WinError::kSuccess) << diagnosis.problem;
      continue;
    }
    EXPECT_EQ(opened, WinError::kAccessDenied);
    EXPECT_FALSE(fs::exists(registry / "machine.hive"));
    EXPECT_EQ(diagnosis.error, WinError::kAccessDenied);
    EXPECT_NE(diagnosis.problem.find(named.string()), std::string::npos) << diagnosis.problem;
  }
}

// Reading a registry that has no hives yet reads it as empty and makes
// nothing: no directory, no file; the first write makes them.
TEST(RegistryPathPosixTest, AMissingHiveReadsAsEmptyAndOnlyAWriteMakesIt) {
  ScratchDir dir("missing-hive");
  const fs::path registry = dir.path() / "not" / "yet";
  ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", registry.c_str());
  ScopedEnv writable("DEZODI_MACHINE_HIVE_READONLY", nullptr);
  platform::PosixRegistry hives;
  for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
    hives.BeginAtomicScope();
    std::unique_ptr<platform::RegistryKey> key;
    EXPECT_EQ(hives.OpenKey(root, ZELString(), KeyAccess::kRead, &key), WinError::kSuccess);
    ZELCHAR name[64];
    uint32_t chars = 64;
    EXPECT_EQ(hives.EnumKey(*key, 0, name, &chars), WinError::kNoMoreItems);
    std::unique_ptr<platform::RegistryKey> sub;
    EXPECT_EQ(hives.OpenKey(root, Widen("Software"), KeyAccess::kRead, &sub),
              WinError::kFileNotFound);
    EXPECT_EQ(hives.EndAtomicScope().end, platform::ScopeEnd::kCommitted);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "not"));
  // A call that read the missing hive and then writes it.
  hives.BeginAtomicScope();
  std::unique_ptr<platform::RegistryKey> key;
  EXPECT_EQ(hives.OpenKey(RegistryRoot::kCurrentUser, Widen("Software"), KeyAccess::kRead, &key),
            WinError::kFileNotFound);
  EXPECT_EQ(hives.CreateKey(RegistryRoot::kCurrentUser, Widen("Software"), KeyAccess::kWrite, &key),
            WinError::kSuccess);
  EXPECT_EQ(hives.EndAtomicScope().end, platform::ScopeEnd::kCommitted);
  EXPECT_TRUE(fs::exists(registry / "user.hive"));
  EXPECT_FALSE(fs::exists(registry / "machine.hive"));
}

}  // namespace
}  // namespace dezodi::reliability
