// Four processes writing and reading the same hives at once: no export call
// fails for want of a lock, no committed write is lost, the hives stay
// intact. DEZODI_CONCURRENCY_ITERATIONS sets the rounds per process
// (default 1000).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dezodi/dezodi.h"
#include "frame/library_state_test_helper.h"
#include "platform/posix/hive_check.h"
#include "reliability/hive_test_util.h"

namespace dezodi::reliability {
namespace {

using platform::RegistryRoot;

constexpr int kProcesses = 4;
constexpr uint32_t kCommonBase = 1000000;  // function 7's value: process * base + round

struct Shared {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::atomic<uint64_t> calls[kProcesses];
  char failure[kProcesses][256];
};

int32_t SchemeOf(int process) { return 10 + process; }

// A worker's rounds. Each round writes its own scheme's parameters and the
// shared common one, copies them to the machine store, reads its own back
// from there, and generates and reads its command list. Any unexpected
// answer ends the process with a message.
[[noreturn]] void Worker(Shared* shared, int process, uint32_t rounds) {
  LibraryStateTestHelper::Reload(std::make_unique<HiveTestPlatform>());
  InitDEZODI();
  char* failure = shared->failure[process];
  auto fail = [&](const char* what, uint32_t round, long got) {
    std::snprintf(failure, sizeof(shared->failure[0]), "process %d round %u: %s (got %ld)", process,
                  round, what, got);
    _exit(1);
  };
  shared->ready++;
  while (!shared->go) std::this_thread::yield();

  const int32_t scheme = SchemeOf(process);
  for (uint32_t k = 1; k <= rounds; ++k) {
    int32_t r = ZEL_func_SetParameters(3, scheme, ZELValueArray{k, k + 1});
    if (r != 1) fail("SetParameters of function 3", k, r);
    r = ZEL_func_SetParameters(7, scheme, ZELValueArray{process * kCommonBase + k});
    if (r != 1) fail("SetParameters of function 7", k, r);
    r = ZEL_cmd_UpdateHKLM(scheme);
    if (r != 1) fail("UpdateHKLM", k, r);

    ZELValueArray values;
    r = ZEL_func_GetParameters(3, scheme, values);
    if (r != 1) fail("GetParameters of function 3", k, r);
    if (values.size() != 2 || values[0] != k || values[1] != k + 1)
      fail("machine copy of function 3 is not this round's", k, values.empty() ? -1 : values[0]);
    r = ZEL_func_GetParameters(7, scheme, values);
    if (r != 1 || values.size() != 1) fail("GetParameters of function 7", k, r);
    // Another process may have copied its own value since; it must be a
    // value some process wrote.
    if (values[0] / kCommonBase >= kProcesses || values[0] % kCommonBase == 0 ||
        values[0] % kCommonBase > rounds)
      fail("function 7 holds a value nobody wrote", k, values[0]);

    r = ZEL_func_CreateCommands(scheme);
    if (r != 1) fail("CreateCommands", k, r);
    r = ZEL_cmd_GetCommandCount(scheme);
    if (r != 3) fail("GetCommandCount", k, r);
    tag_ZELCOMMAND records[3];
    r = ZEL_cmd_GetCommand(scheme, records);
    if (r != 1) fail("GetCommand", k, r);
    // The machine's list is the one generated in the round before (or, in
    // the first round, generated now).
    const uint32_t expected = k > 1 ? k - 1 : 1;
    if (records[0].Id != 300 || records[0].Param0 != expected)
      fail("stored command list is not the last round's", k, records[0].Param0);
    shared->calls[process] += 10;
  }
  _exit(0);
}

TEST(ConcurrencyPosixTest, FourProcessesLoseNoWriteAndNeverFailOnLocks) {
  // No hive connection of this process may be open across fork.
  LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
  ScratchDir dir("concurrency");
  ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", dir.path().c_str());
  ScopedEnv writable("DEZODI_MACHINE_HIVE_READONLY", nullptr);
  const char* env = std::getenv("DEZODI_CONCURRENCY_ITERATIONS");
  const uint32_t rounds =
      env && *env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 1000;
  ASSERT_GT(rounds, 0u);

  void* memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, memory);
  Shared* shared = new (memory) Shared();

  // All start together on a registry directory without hives, so they also
  // race to create them.
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) Worker(shared, p, rounds);
    pids.push_back(pid);
  }
  while (shared->ready < kProcesses) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  shared->go = true;
  for (int p = 0; p < kProcesses; ++p) {
    int status = 0;
    ASSERT_EQ(pids[p], waitpid(pids[p], &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "process " << p << " (wait status " << status << "): " << shared->failure[p];
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  for (RegistryRoot root : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine}) {
    std::string problem;
    EXPECT_TRUE(platform::CheckHiveFile(dir.Hive(root), &problem)) << problem;
  }

  // Every process's last writes are there, in both stores.
  std::unique_ptr<platform::Platform> reader = platform::NewPlatform();
  platform::Registry& registry = reader->registry();
  for (int p = 0; p < kProcesses; ++p) {
    SCOPED_TRACE("process " + std::to_string(p));
    const std::string user = SchemeKey(paths::kPolicyBase, SchemeOf(p)) + "\\func3";
    const std::string machine = SchemeKey(paths::kSchemeBase, SchemeOf(p)) + "\\func3";
    EXPECT_EQ(Dword(rounds), ReadStored(registry, RegistryRoot::kCurrentUser, user, "param0"));
    EXPECT_EQ(Dword(rounds + 1), ReadStored(registry, RegistryRoot::kCurrentUser, user, "param1"));
    EXPECT_EQ(Dword(rounds), ReadStored(registry, RegistryRoot::kLocalMachine, machine, "param0"));
    EXPECT_EQ(Dword(rounds + 1),
              ReadStored(registry, RegistryRoot::kLocalMachine, machine, "param1"));
  }
  // The shared value is the last round of whichever process wrote last.
  const auto common = ReadStored(registry, RegistryRoot::kCurrentUser,
                                 std::string(paths::kPolicyBase) + "\\func7", "param0");
  ASSERT_TRUE(common.has_value());
  bool some_last_round = false;
  for (int p = 0; p < kProcesses; ++p)
    some_last_round |= *common == Dword(p * kCommonBase + rounds);
  EXPECT_TRUE(some_last_round);

  uint64_t calls = 0;
  for (int p = 0; p < kProcesses; ++p) calls += shared->calls[p];
  std::printf("[ concur   ] %d processes x %u rounds: %llu export calls, none failed, %.1f s\n",
              kProcesses, rounds, static_cast<unsigned long long>(calls), seconds);
  munmap(memory, sizeof(Shared));
  LibraryStateTestHelper::Reload();
}

// The first use of a hive by several processes at once: each may find the
// file half made by another. None may take it for a foreign file or fail.
TEST(ConcurrencyPosixTest, ProcessesCreatingTheSameHivesAtOnceAllSucceed) {
  LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
  void* memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, memory);
  Shared* shared = new (memory) Shared();
  constexpr int kTrials = 40;
  int failed = 0;
  std::string first_failure;
  for (int trial = 0; trial < kTrials; ++trial) {
    ScratchDir dir("create-race");
    ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", dir.path().c_str());
    shared->go = false;
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcesses; ++p) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        while (!shared->go) std::this_thread::yield();
        std::unique_ptr<platform::Platform> platform = platform::NewPlatform();
        for (RegistryRoot root : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine}) {
          std::unique_ptr<platform::RegistryKey> key;
          platform::WinError e = platform->registry().CreateKey(
              root, Widen("Software\\Race"), platform::KeyAccess::kAllAccess, &key);
          const uint8_t data[4] = {1, 2, 3, 4};
          if (e == platform::WinError::kSuccess)
            e = platform->registry().SetValue(*key, Widen("v"), platform::ValueType::kDword, data,
                                              4);
          if (e != platform::WinError::kSuccess) {
            std::snprintf(shared->failure[p], sizeof(shared->failure[0]), "%s hive: error %u",
                          root == RegistryRoot::kCurrentUser ? "user" : "machine",
                          static_cast<unsigned>(e));
            _exit(1);
          }
        }
        _exit(0);
      }
      pids.push_back(pid);
    }
    shared->go = true;
    for (int p = 0; p < kProcesses; ++p) {
      int status = 0;
      ASSERT_EQ(pids[p], waitpid(pids[p], &status, 0));
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (failed++ == 0) {
          first_failure = "trial " + std::to_string(trial) + ", process " + std::to_string(p) +
                          ": " + shared->failure[p];
        }
      }
    }
  }
  EXPECT_EQ(0, failed) << "of " << kTrials * kProcesses << " processes; first: " << first_failure;
  munmap(memory, sizeof(Shared));
  LibraryStateTestHelper::Reload();
}

}  // namespace
}  // namespace dezodi::reliability
