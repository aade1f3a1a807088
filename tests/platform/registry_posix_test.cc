// The contract suite on the SQLite hives (with and without the memory of a
// transaction), and what only the hives do: where
// the files are, read-only and foreign hive files, and the rules where
// Windows and Wine differ.
#include "platform/posix/registry_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

#include "platform/hive_dir_posix.h"
#include "platform/posix/hive_check.h"
#include "platform/posix/hive_db.h"
#include "platform/registry_contract.h"
#include "platform/text.h"

namespace dezodi::testing {
namespace {

using platform::HiveMemory;
using platform::KeyAccess;
using platform::PosixRegistry;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;

std::unique_ptr<TempHiveDir>& ContractDir() {
  static std::unique_ptr<TempHiveDir> dir;
  return dir;
}

RegistryContractTarget PosixTarget(const char* name, RegistryRoot root,
                                   HiveMemory memory = HiveMemory::kPerTransaction,
                                   bool in_one_scope = false) {
  RegistryContractTarget target;
  target.name = name;
  target.root = root;
  target.in_one_scope = in_one_scope;
  target.set_up = [] { ContractDir() = std::make_unique<TempHiveDir>(); };
  target.tear_down = [] { ContractDir().reset(); };
  target.make = [memory] { return std::unique_ptr<platform::Registry>(new PosixRegistry(memory)); };
  return target;
}

INSTANTIATE_TEST_SUITE_P(
    Posix, RegistryContract,
    ::testing::Values(PosixTarget("UserHive", kUser), PosixTarget("MachineHive", kMachine),
                      PosixTarget("PlainUserHive", kUser, HiveMemory::kNone),
                      PosixTarget("PlainMachineHive", kMachine, HiveMemory::kNone)),
    RegistryContractTargetName);

ZELString W(const char* utf8) { return FromUtf8(utf8); }

class PosixHiveTest : public ::testing::Test {
 protected:
  // Creates `path` under `root` with a DWORD "v" = `value`, through a
  // registry of its own (closed again, so the file is complete).
  void Seed(RegistryRoot root, const char* path, uint32_t value) {
    PosixRegistry registry;
    std::unique_ptr<RegistryKey> key;
    ASSERT_EQ(WinError::kSuccess, registry.CreateKey(root, W(path), KeyAccess::kAllAccess, &key));
    ASSERT_EQ(WinError::kSuccess, SetDword(registry, *key, "v", value));
  }

  static WinError SetDword(PosixRegistry& registry, RegistryKey& key, const char* name,
                           uint32_t value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    return registry.SetValue(key, W(name), ValueType::kDword, bytes, 4);
  }

  static WinError ReadDword(PosixRegistry& registry, RegistryRoot root, const char* path,
                            uint32_t* value) {
    std::unique_ptr<RegistryKey> key;
    WinError e = registry.OpenKey(root, W(path), KeyAccess::kRead, &key);
    if (!Succeeded(e)) return e;
    uint32_t size = 4;
    return registry.QueryValue(*key, W("v"), nullptr, reinterpret_cast<uint8_t*>(value), &size);
  }

  TempHiveDir dir_;
};

TEST_F(PosixHiveTest, HiveFilesAreMadeInTheRegistryDirectoryAtFirstUse) {
  std::string nested = dir_.File("a/b");
  ScopedEnv env("DEZODI_REGISTRY_DIR", nested.c_str());
  PosixRegistry registry;
  EXPECT_FALSE(FileExists(nested));  // nothing happens at construction

  std::unique_ptr<RegistryKey> key;
  ASSERT_EQ(WinError::kSuccess, registry.CreateKey(kUser, W("X"), KeyAccess::kAllAccess, &key));
  EXPECT_TRUE(FileExists(nested + "/user.hive"));
  EXPECT_FALSE(FileExists(nested + "/machine.hive"));
  ASSERT_EQ(WinError::kSuccess, registry.CreateKey(kMachine, W("Y"), KeyAccess::kAllAccess, &key));
  EXPECT_TRUE(FileExists(nested + "/machine.hive"));
}

TEST_F(PosixHiveTest, UserHiveFollowsXdgDataHomeThenHome) {
  ScopedEnv no_dir("DEZODI_REGISTRY_DIR", nullptr);
  std::unique_ptr<RegistryKey> key;
  {
    ScopedEnv xdg("XDG_DATA_HOME", dir_.File("xdg").c_str());
    PosixRegistry registry;
    ASSERT_EQ(WinError::kSuccess, registry.CreateKey(kUser, W("X"), KeyAccess::kAllAccess, &key));
    key.reset();
    EXPECT_TRUE(FileExists(dir_.File("xdg/dezodi/user.hive")));
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "");
    ScopedEnv home("HOME", dir_.File("home").c_str());
    PosixRegistry registry;
    ASSERT_EQ(WinError::kSuccess, registry.CreateKey(kUser, W("X"), KeyAccess::kAllAccess, &key));
    key.reset();
    EXPECT_TRUE(FileExists(dir_.File("home/.local/share/dezodi/user.hive")));
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    PosixRegistry registry;
    EXPECT_EQ(WinError::kPathNotFound,
              registry.CreateKey(kUser, W("X"), KeyAccess::kAllAccess, &key));
    EXPECT_EQ(WinError::kPathNotFound, registry.OpenKey(kUser, W(""), KeyAccess::kRead, &key));
  }
}

TEST_F(PosixHiveTest, RelativeOrEmptyLocationsFailEveryOpenOfTheirRoot) {
  struct Case {
    const char* variable;
    const char* value;
    RegistryRoot root;
  };
  const Case cases[] = {
      {"DEZODI_REGISTRY_DIR", "relative/dir", kMachine},
      {"DEZODI_REGISTRY_DIR", "", kUser},
      {"XDG_DATA_HOME", "relative", kUser},
      {"HOME", "relative", kUser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    ScopedEnv dir("DEZODI_REGISTRY_DIR", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv variable(c.variable, c.value);
    PosixRegistry registry;
    std::unique_ptr<RegistryKey> key;
    EXPECT_EQ(WinError::kBadPathname,
              registry.CreateKey(c.root, W("X"), KeyAccess::kAllAccess, &key));
    EXPECT_EQ(WinError::kBadPathname, registry.OpenKey(c.root, W(""), KeyAccess::kRead, &key));
    EXPECT_EQ(WinError::kBadPathname, registry.DiagnoseRoot(c.root).error);
  }
}

// The file is looked at once per call: a host running for days sees the
// hive that is at the path now, as a new process would.
TEST_F(PosixHiveTest, HiveFileDeletedOrReplacedIsNoticedAtTheNextCall) {
  const std::string file = dir_.File("user.hive");
  PosixRegistry registry;
  auto call = [&registry](const std::function<void()>& body) {
    registry.BeginAtomicScope();
    body();
    registry.EndAtomicScope();
  };
  std::unique_ptr<RegistryKey> held;
  call([&] {
    ASSERT_EQ(WinError::kSuccess, registry.CreateKey(kUser, W("K"), KeyAccess::kAllAccess, &held));
    ASSERT_EQ(WinError::kSuccess, SetDword(registry, *held, "v", 1));
  });

  ASSERT_EQ(0, unlink(file.c_str()));
  uint32_t value = 0;
  call([&] {
    EXPECT_EQ(WinError::kFileNotFound, ReadDword(registry, kUser, "K", &value));
    std::unique_ptr<RegistryKey> key;
    ASSERT_EQ(WinError::kSuccess, registry.CreateKey(kUser, W("K"), KeyAccess::kAllAccess, &key));
    ASSERT_EQ(WinError::kSuccess, SetDword(registry, *key, "v", 2));
  });
  {
    PosixRegistry other;
    ASSERT_EQ(WinError::kSuccess, ReadDword(other, kUser, "K", &value));
    EXPECT_EQ(value, 2u);
  }
  // A handle of the deleted file names no key of the new one.
  EXPECT_EQ(WinError::kInvalidHandle, SetDword(registry, *held, "v", 3));

  // Replaced by another hive file, renamed over it.
  {
    TempDir elsewhere;
    ScopedEnv env("DEZODI_REGISTRY_DIR", elsewhere.path().c_str());
    Seed(kUser, "K", 7);
    ASSERT_EQ(0, rename(elsewhere.File("user.hive").c_str(), file.c_str()));
  }
  // The old file's log, still at the path, must not be applied to it.
  call([&] {
    ASSERT_EQ(WinError::kSuccess, ReadDword(registry, kUser, "K", &value));
    EXPECT_EQ(value, 7u);
  });
  std::string problem;
  EXPECT_TRUE(platform::CheckHiveFile(file, &problem)) << problem;
}

// Tests run as root, for whom no file mode denies a write: the switch
// stands in for a hive the process may not write.
TEST_F(PosixHiveTest, ForcedReadOnlyMachineHiveRefusesWritesAndStillReads) {
  Seed(kMachine, "Software\\Maker", 41);
  PosixRegistry registry;
  std::unique_ptr<RegistryKey> held;  // opened for writing before the switch
  ASSERT_EQ(WinError::kSuccess,
            registry.OpenKey(kMachine, W("Software\\Maker"), KeyAccess::kAllAccess, &held));
  {
    ScopedEnv read_only("DEZODI_MACHINE_HIVE_READONLY", "1");
    std::unique_ptr<RegistryKey> key;
    uint32_t value = 0;
    EXPECT_EQ(WinError::kSuccess, ReadDword(registry, kMachine, "Software\\Maker", &value));
    EXPECT_EQ(41u, value);
    for (KeyAccess access : {KeyAccess::kWrite, KeyAccess::kReadWrite, KeyAccess::kAllAccess}) {
      EXPECT_EQ(WinError::kAccessDenied,
                registry.OpenKey(kMachine, W("Software\\Maker"), access, &key));
      EXPECT_EQ(WinError::kAccessDenied,
                registry.CreateKey(kMachine, W("Software\\Maker"), access, &key));
    }
    EXPECT_EQ(WinError::kSuccess,
              registry.CreateKey(kMachine, W("Software\\Maker"), KeyAccess::kRead, &key));
    EXPECT_EQ(WinError::kAccessDenied,
              registry.CreateKey(kMachine, W("Software\\New"), KeyAccess::kRead, &key));
    EXPECT_EQ(WinError::kAccessDenied, SetDword(registry, *held, "v", 1));
    EXPECT_EQ(WinError::kAccessDenied, registry.DeleteValue(*held, W("v")));
    std::unique_ptr<RegistryKey> software;
    ASSERT_EQ(WinError::kSuccess,
              registry.OpenKey(kMachine, W("Software"), KeyAccess::kRead, &software));
    EXPECT_EQ(WinError::kAccessDenied, registry.DeleteKey(*software, W("Maker")));
    // The user hive is not affected.
    EXPECT_EQ(WinError::kSuccess, registry.CreateKey(kUser, W("U"), KeyAccess::kAllAccess, &key));
    EXPECT_EQ(WinError::kSuccess, ReadDword(registry, kMachine, "Software\\Maker", &value));
    EXPECT_EQ(41u, value);
  }
  // Switched back, the same object writes again.
  EXPECT_EQ(WinError::kSuccess, SetDword(registry, *held, "v", 42));
}

TEST_F(PosixHiveTest, ForcedReadOnlyMissingMachineHiveReadsEmptyAndMakesNoFile) {
  ScopedEnv read_only("DEZODI_MACHINE_HIVE_READONLY", "1");
  PosixRegistry registry;
  std::unique_ptr<RegistryKey> root_key;
  ASSERT_EQ(WinError::kSuccess, registry.OpenKey(kMachine, W(""), KeyAccess::kRead, &root_key));
  ZELCHAR name[8];
  uint32_t chars = 8;
  EXPECT_EQ(WinError::kNoMoreItems, registry.EnumKey(*root_key, 0, name, &chars));
  std::unique_ptr<RegistryKey> key;
  EXPECT_EQ(WinError::kFileNotFound, registry.OpenKey(kMachine, W("X"), KeyAccess::kRead, &key));
  EXPECT_EQ(WinError::kAccessDenied, registry.CreateKey(kMachine, W("X"), KeyAccess::kRead, &key));
  EXPECT_FALSE(FileExists(dir_.File("machine.hive")));

  // Once the hive exists, the same object finds it.
  uint32_t value = 0;
  {
    ScopedEnv writable("DEZODI_MACHINE_HIVE_READONLY", "0");
    Seed(kMachine, "Later", 5);
  }
  EXPECT_EQ(WinError::kSuccess, ReadDword(registry, kMachine, "Later", &value));
  EXPECT_EQ(5u, value);
}

TEST_F(PosixHiveTest, HiveFileWithoutWriteModeRefusesWrites) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Seed(kMachine, "Software\\Maker", 7);
  ASSERT_EQ(0, chmod(dir_.File("machine.hive").c_str(), 0444));
  PosixRegistry registry;
  uint32_t value = 0;
  EXPECT_EQ(WinError::kSuccess, ReadDword(registry, kMachine, "Software\\Maker", &value));
  EXPECT_EQ(7u, value);
  std::unique_ptr<RegistryKey> key;
  EXPECT_EQ(WinError::kAccessDenied,
            registry.OpenKey(kMachine, W("Software\\Maker"), KeyAccess::kWrite, &key));
  EXPECT_EQ(WinError::kAccessDenied,
            registry.CreateKey(kMachine, W("Software\\New"), KeyAccess::kRead, &key));
  EXPECT_EQ(WinError::kSuccess, registry.CreateKey(kUser, W("U"), KeyAccess::kAllAccess, &key));
}

TEST_F(PosixHiveTest, DirectoryWithoutWriteModeRefusesANewHive) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any directory";
  std::string locked = dir_.File("locked");
  ASSERT_EQ(0, mkdir(locked.c_str(), 0555));
  ScopedEnv env("DEZODI_REGISTRY_DIR", locked.c_str());
  PosixRegistry registry;
  std::unique_ptr<RegistryKey> key;
  EXPECT_EQ(WinError::kAccessDenied, registry.CreateKey(kMachine, W("X"), KeyAccess::kRead, &key));
  EXPECT_EQ(WinError::kSuccess, registry.OpenKey(kMachine, W(""), KeyAccess::kRead, &key));
  EXPECT_FALSE(FileExists(locked + "/machine.hive"));
}

// Makes the hive file another program's SQLite database (by changing the
// mark that says it is ours), or one of a newer schema.
void Remark(const std::string& file, const char* pragma) {
  std::unique_ptr<platform::HiveDb> db;
  ASSERT_EQ(WinError::kSuccess, platform::HiveDb::Open(file, true, true, &db));
  ASSERT_EQ(WinError::kSuccess, db->Execute(pragma));
}

TEST_F(PosixHiveTest, FileThatIsNotAHiveIsLeftAloneAndOnlyItsRootFails) {
  std::string binary(4096, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7 + 3);
  struct Case {
    const char* label;
    std::string bytes;  // empty: made by `pragma`
    const char* pragma;
  };
  const Case cases[] = {
      {"text", "[HKEY_LOCAL_MACHINE]\r\nnot a database\r\n", nullptr},
      {"binary", binary, nullptr},
      {"sqlite header, garbage after", std::string("SQLite format 3\0", 16) + binary, nullptr},
      {"another program's database", "", "PRAGMA application_id = 7"},
      {"a newer hive schema", "", "PRAGMA user_version = 99"},
      {"a database without a program mark", "",
       "PRAGMA application_id = 0; PRAGMA journal_mode = DELETE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempHiveDir dir;
    std::string file = dir.File("machine.hive");
    if (c.pragma)
      Remark(file, c.pragma);
    else
      WriteFileBytes(file, c.bytes);
    std::string before = ReadFileBytes(file);
    {
      PosixRegistry registry;
      std::unique_ptr<RegistryKey> key;
      EXPECT_EQ(WinError::kBadDatabase, registry.OpenKey(kMachine, W(""), KeyAccess::kRead, &key));
      EXPECT_EQ(WinError::kBadDatabase,
                registry.CreateKey(kMachine, W("X"), KeyAccess::kAllAccess, &key));
      EXPECT_EQ(WinError::kBadDatabase, registry.OpenKey(kMachine, W("X"), KeyAccess::kRead, &key));
      ASSERT_EQ(WinError::kSuccess,
                registry.CreateKey(kUser, W("Still"), KeyAccess::kAllAccess, &key));
      EXPECT_EQ(WinError::kSuccess, SetDword(registry, *key, "v", 1));
    }
    EXPECT_TRUE(before == ReadFileBytes(file)) << "the file was changed";
    EXPECT_FALSE(FileExists(file + "-wal"));
    EXPECT_FALSE(FileExists(file + "-journal"));
  }
}

TEST_F(PosixHiveTest, ZeroByteHiveFileIsAnEmptyHive) {
  WriteFileBytes(dir_.File("user.hive"), "");
  Seed(kUser, "X", 3);
  PosixRegistry registry;
  uint32_t value = 0;
  EXPECT_EQ(WinError::kSuccess, ReadDword(registry, kUser, "X", &value));
  EXPECT_EQ(3u, value);
}

// Where the hives follow Windows and Wine does otherwise (api-golden.txt
// Q2, Q5, Q8), and what Windows leaves unverified.
TEST_F(PosixHiveTest, RulesBeyondTheContract) {
  PosixRegistry registry;
  std::unique_ptr<RegistryKey> key;
  // Windows' limit of 255 characters per component (Wine takes 256).
  EXPECT_EQ(WinError::kInvalidParameter,
            registry.CreateKey(kUser, Widen(std::string(256, 'k')), KeyAccess::kAllAccess, &key));
  // Only one-to-one foldings: dotless i and the titlecase digraph stay apart.
  struct Pair {
    const char* first;
    const char* second;
  };
  for (const Pair& p : {Pair{"ıx", "Ix"}, Pair{"ǅx", "Ǆx"}}) {
    ASSERT_EQ(WinError::kSuccess,
              registry.CreateKey(kUser, W("Fold\\") + W(p.first), KeyAccess::kAllAccess, &key));
    EXPECT_EQ(WinError::kFileNotFound,
              registry.OpenKey(kUser, W("Fold\\") + W(p.second), KeyAccess::kRead, &key))
        << p.first;
  }
  // Doubled separators count as one.
  ASSERT_EQ(WinError::kSuccess,
            registry.CreateKey(kUser, W("Mid\\\\Dbl\\\\\\"), KeyAccess::kAllAccess, &key));
  EXPECT_EQ(WinError::kSuccess, registry.OpenKey(kUser, W("Mid\\Dbl"), KeyAccess::kRead, &key));
  EXPECT_EQ(WinError::kSuccess, registry.OpenKey(kUser, W("Mid\\\\Dbl"), KeyAccess::kRead, &key));
  // Roots cannot be deleted.
  std::unique_ptr<RegistryKey> root_key;
  ASSERT_EQ(WinError::kSuccess, registry.OpenKey(kUser, W(""), KeyAccess::kAllAccess, &root_key));
  EXPECT_EQ(WinError::kAccessDenied, registry.DeleteKey(*root_key, W("")));
}

// A key deleted by another process is deleted for this one's handles too.
TEST_F(PosixHiveTest, KeyDeletedThroughAnotherConnection) {
  Seed(kUser, "Shared\\K", 1);
  PosixRegistry mine;
  std::unique_ptr<RegistryKey> held;
  ASSERT_EQ(WinError::kSuccess, mine.OpenKey(kUser, W("Shared\\K"), KeyAccess::kAllAccess, &held));
  {
    PosixRegistry other;
    std::unique_ptr<RegistryKey> parent;
    ASSERT_EQ(WinError::kSuccess,
              other.OpenKey(kUser, W("Shared"), KeyAccess::kAllAccess, &parent));
    ASSERT_EQ(WinError::kSuccess, other.DeleteKey(*parent, W("K")));
    // A new key of that name is not the old one.
    ASSERT_EQ(WinError::kSuccess,
              other.CreateKey(kUser, W("Shared\\K"), KeyAccess::kRead, &parent));
  }
  EXPECT_EQ(WinError::kKeyDeleted, SetDword(mine, *held, "v", 2));
  uint32_t size = 0;
  EXPECT_EQ(WinError::kKeyDeleted, mine.QueryValue(*held, W("v"), nullptr, nullptr, &size));
}

// Two registries of one process (a host's and the library's, as in the
// tool) share the process's locks on a hive. Opening the second must not
// drop those of the first: another process would then take the hive for
// unused, checkpoint it and delete its log when it closes, and the commits
// made afterwards through the first would go to a deleted file.
TEST_F(PosixHiveTest, ASecondRegistryOfThisProcessKeepsTheFirstOnesLocks) {
  Seed(kUser, "Shared", 1);
  const std::string log = dir_.File("user.hive-wal");
  // The other process is started before this one opens anything: a child
  // must not inherit SQLite's state of open files.
  int go[2];
  ASSERT_EQ(0, pipe(go));
  pid_t pid = fork();
  if (pid == 0) {
    close(go[1]);
    char byte = 0;
    bool ok = read(go[0], &byte, 1) == 1;
    {
      PosixRegistry other;
      std::unique_ptr<RegistryKey> key;
      ok = ok && Succeeded(other.OpenKey(kUser, W("Shared"), KeyAccess::kAllAccess, &key)) &&
           Succeeded(SetDword(other, *key, "v", 2));
    }
    // Closed: the log stays while the test's process has the hive open.
    _exit(ok && FileExists(log) ? 0 : 1);
  }
  close(go[0]);
  PosixRegistry first;
  uint32_t value = 0;
  EXPECT_EQ(WinError::kSuccess, ReadDword(first, kUser, "Shared", &value));
  PosixRegistry second;
  EXPECT_EQ(WinError::kSuccess, ReadDword(second, kUser, "Shared", &value));
  EXPECT_EQ(1, write(go[1], "g", 1));
  close(go[1]);
  int status = -1;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process deleted the log";

  std::unique_ptr<RegistryKey> key;
  ASSERT_EQ(WinError::kSuccess, first.OpenKey(kUser, W("Shared"), KeyAccess::kAllAccess, &key));
  ASSERT_EQ(WinError::kSuccess, SetDword(first, *key, "v", 3));
  PosixRegistry fresh;
  ASSERT_EQ(WinError::kSuccess, ReadDword(fresh, kUser, "Shared", &value));
  EXPECT_EQ(3u, value);
}

}  // namespace
}  // namespace dezodi::testing
