// Calls that write both hives, half of them machine first and half user
// first, in several processes at once, like imports of .reg files that
// name the roots in either order: each hive's write lock is taken in one
// order (machine, then user), so no call waits out another's budget and
// none fails. DEZODI_LOCK_ORDER_CALLS sets the calls per process (default
// 150).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

}  // namespace
}  // namespace dezodi::reliability
