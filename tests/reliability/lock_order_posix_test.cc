// Calls that write both hives, half of them machine first and half user
// first, in several processes at once, like imports of .reg files that
// name the roots in either order: each hive's write lock is taken in one
// order (machine, then user), so no call waits out another's budget and
// none fails. DEZODI_LOCK_ORDER_CALLS sets the calls per process (default
// 150).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/call_context.h"
#include "frame/library_state_test_helper.h"
#include "reliability/hive_test_util.h"

namespace dezodi::reliability {
namespace {

using platform::KeyAccess;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::WinError;

constexpr int kProcesses = 4;

struct Shared {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::atomic<uint64_t> failed[kProcesses];
};

// One call: a value in each hive, the roots in the order given.
int32_t WriteBoth(platform::Platform& platform, bool machine_first, uint32_t n) {
  return RunInCall<int32_t>(platform, 0, [&] {
    const RegistryRoot order[2] = {
        machine_first ? RegistryRoot::kLocalMachine : RegistryRoot::kCurrentUser,
        machine_first ? RegistryRoot::kCurrentUser : RegistryRoot::kLocalMachine};
    for (RegistryRoot root : order) {
      std::unique_ptr<RegistryKey> key;
      if (platform.registry().CreateKey(root, Widen("Software\\LockOrder"), KeyAccess::kReadWrite,
                                        &key) != WinError::kSuccess)
        return 0;
      if (platform.registry().SetValue(*key, Widen("n"), platform::ValueType::kDword,
                                       reinterpret_cast<const uint8_t*>(&n),
                                       sizeof n) != WinError::kSuccess)
        return 0;
    }
    return 1;
  });
}

TEST(LockOrderPosixTest, CallsWritingBothHivesInEitherOrderNeverWaitOutEachOther) {
  // No hive connection of this process may be open across fork.
  LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
  ScratchDir dir("lock-order");
  ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", dir.path().c_str());
  ScopedEnv writable("DEZODI_MACHINE_HIVE_READONLY", nullptr);
  const char* env = std::getenv("DEZODI_LOCK_ORDER_CALLS");
  const uint64_t calls = env && *env ? std::strtoull(env, nullptr, 10) : 150;
  {
    HiveTestPlatform platform;
    ASSERT_EQ(WriteBoth(platform, true, 0), 1);
  }
  void* memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, memory);
  auto* shared = new (memory) Shared();
  const auto start = std::chrono::steady_clock::now();
  pid_t pids[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    pids[p] = fork();
    ASSERT_GE(pids[p], 0);
    if (pids[p] == 0) {
      HiveTestPlatform platform;
      shared->ready++;
      while (!shared->go) std::this_thread::yield();
      for (uint64_t i = 0; i < calls; ++i)
        if (WriteBoth(platform, p % 2 == 0, static_cast<uint32_t>(i)) != 1) shared->failed[p]++;
      _exit(0);
    }
  }
  while (shared->ready < kProcesses) std::this_thread::yield();
  shared->go = true;
  uint64_t failed = 0;
  for (int p = 0; p < kProcesses; ++p) {
    int status = 0;
    ASSERT_EQ(pids[p], waitpid(pids[p], &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    failed += shared->failed[p];
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ lock     ] %d processes x %llu calls, both orders: %llu failed, %.1f s\n",
              kProcesses, static_cast<unsigned long long>(calls),
              static_cast<unsigned long long>(failed), seconds);
  EXPECT_EQ(failed, 0u);
  munmap(memory, sizeof(Shared));
}

// Whether this process holds a write lock on byte 120 of `file` (the log's
// write lock in the shared-memory file), as the kernel's table says.
bool HoldsLogWriteLock(const std::string& file) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return false;
  std::ifstream table("/proc/locks");
  std::string line;
  const std::string self = " " + std::to_string(getpid()) + " ";
  char device[64];
  std::snprintf(device, sizeof device, ":%llu 120 ", static_cast<unsigned long long>(st.st_ino));
  while (std::getline(table, line))
    if (line.find("WRITE") != std::string::npos && line.find(self) != std::string::npos &&
        line.find(device) != std::string::npos)
      return true;
  return false;
}

// Holds `root`'s write lock in an open call: a value written, not yet
// committed.
void HoldWriteLock(platform::Registry& registry, RegistryRoot root) {
  registry.BeginAtomicScope();
  std::unique_ptr<RegistryKey> key;
  ASSERT_EQ(registry.CreateKey(root, Widen("Software\\Held"), KeyAccess::kWrite, &key),
            WinError::kSuccess);
  uint32_t one = 1;
  ASSERT_EQ(registry.SetValue(*key, Widen("v"), platform::ValueType::kDword,
                              reinterpret_cast<const uint8_t*>(&one), sizeof one),
            WinError::kSuccess);
}

TEST(LockOrderPosixTest, TheLockProbeNamesTheHolderAndDropsNoLockOfItsOwnProcess) {
  LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
  ScratchDir dir("lock-probe");
  ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", dir.path().c_str());
  ScopedEnv writable("DEZODI_MACHINE_HIVE_READONLY", nullptr);
  const std::string shm = (dir.path() / "user.hive-shm").string();
  {
    // Held by this process: no other holder, and still held after looking.
    platform::PosixRegistry holder;
    HoldWriteLock(holder, RegistryRoot::kCurrentUser);
    ASSERT_TRUE(HoldsLogWriteLock(shm));
    platform::PosixRegistry prober;
    EXPECT_EQ(prober.LockedHive(), "");
    EXPECT_TRUE(HoldsLogWriteLock(shm)) << "looking dropped this process's lock";
    EXPECT_EQ(holder.EndAtomicScope().end, platform::ScopeEnd::kCommitted);
  }
  // Held by another process: named with its id.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::PosixRegistry holder;
    HoldWriteLock(holder, RegistryRoot::kCurrentUser);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(1);
    if (read(done[0], &c, 1) != 1) _exit(1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  platform::PosixRegistry prober;
  const std::string locked = prober.LockedHive();
  c = 1;
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_NE(locked.find((dir.path() / "user.hive").string()), std::string::npos) << locked;
  EXPECT_NE(locked.find("held by process " + std::to_string(child)), std::string::npos) << locked;
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// Takes and drops 40 read locks on `file` over and over until `stop` (a
// pipe's read end) has something to read or its writers are gone, as other
// programs' SQLite connections take and drop theirs.
[[noreturn]] void ChurnLocks(const std::string& file, int stop) {
  const int fd = open(file.c_str(), O_RDWR | O_CREAT, 0600);
  struct pollfd until = {stop, POLLIN, 0};
  while (fd >= 0 && poll(&until, 1, 0) == 0) {
    for (short type : {F_RDLCK, F_UNLCK}) {
      for (off_t i = 0; i < 40; ++i) {
        struct flock lock = {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = 2 * i;
        lock.l_len = 1;
        fcntl(fd, F_SETLK, &lock);
      }
    }
  }
  _exit(0);
}

// The kernel's lock table changes while it is read when other processes
// take and drop locks; a held lock is named all the same, every time.
TEST(LockOrderPosixTest, TheLockProbeNamesTheHolderWhileOthersTakeAndDropLocks) {
  LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
  ScratchDir dir("lock-probe-churn");
  ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", dir.path().c_str());
  ScopedEnv writable("DEZODI_MACHINE_HIVE_READONLY", nullptr);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(done[1]);
    platform::PosixRegistry registry;
    HoldWriteLock(registry, RegistryRoot::kCurrentUser);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(1);
    if (read(done[0], &c, 1) != 1) _exit(1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  std::vector<pid_t> churners;
  for (int i = 0; i < 3; ++i) {
    const pid_t churner = fork();
    ASSERT_GE(churner, 0);
    if (churner == 0) {
      close(done[1]);
      ChurnLocks((dir.path() / ("churn" + std::to_string(i))).string(), done[0]);
    }
    churners.push_back(churner);
  }
  platform::PosixRegistry prober;
  int missed = 0;
  std::string last;
  for (int probe = 0; probe < 300; ++probe) {
    const std::string locked = prober.LockedHive();
    if (locked.find("held by process " + std::to_string(holder)) == std::string::npos) {
      ++missed;
      last = locked;
    }
  }
  // The holder and the churners end once the write end is closed.
  close(done[1]);
  for (pid_t pid : churners) waitpid(pid, nullptr, 0);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(missed, 0) << "of 300 probes; the last one missing the holder said: \"" << last << "\"";
  for (int fd : {ready[0], ready[1], done[0]}) close(fd);
}

}  // namespace
}  // namespace dezodi::reliability
