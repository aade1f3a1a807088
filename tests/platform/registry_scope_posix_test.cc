// Atomic scopes and several processes on one hive directory.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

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

// Creates `path` and sets its DWORD "v"; false on any failure.
bool Write(PosixRegistry& registry, RegistryRoot root, const std::string& path, uint32_t value) {
  return WriteDword(registry, root, path, value) == WinError::kSuccess;
}

// The DWORD "v" of `path`, read through a registry of its own (another
// connection); -1 when the key or value is missing.
int64_t ReadFresh(RegistryRoot root, const std::string& path) {
  PosixRegistry registry;
  return ReadDword(registry, root, path);
}

TEST(AtomicScope, WritesAreSeenByOthersOnlyAfterTheOutermostEnd) {
  TempHiveDir dir;
  PosixRegistry writer;
  ASSERT_TRUE(Write(writer, kUser, "Plain", 1));
  EXPECT_EQ(1, ReadFresh(kUser, "Plain"));  // outside a scope: at once

  writer.BeginAtomicScope();
  writer.BeginAtomicScope();
  ASSERT_TRUE(Write(writer, kUser, "Scope\\A", 2));
  ASSERT_TRUE(Write(writer, kMachine, "Scope\\B", 3));
  ASSERT_TRUE(Write(writer, kUser, "Plain", 4));
  writer.EndAtomicScope();
  EXPECT_EQ(-1, ReadFresh(kUser, "Scope\\A"));
  EXPECT_EQ(-1, ReadFresh(kMachine, "Scope\\B"));
  EXPECT_EQ(1, ReadFresh(kUser, "Plain"));
  // The writer reads its own writes meanwhile.
  std::unique_ptr<RegistryKey> key;
  EXPECT_EQ(WinError::kSuccess, writer.OpenKey(kUser, Widen("Scope\\A"), KeyAccess::kRead, &key));
  writer.EndAtomicScope();

  EXPECT_EQ(2, ReadFresh(kUser, "Scope\\A"));
  EXPECT_EQ(3, ReadFresh(kMachine, "Scope\\B"));
  EXPECT_EQ(4, ReadFresh(kUser, "Plain"));
  writer.EndAtomicScope();  // unbalanced: ignored
  ASSERT_TRUE(Write(writer, kUser, "After", 5));
  EXPECT_EQ(5, ReadFresh(kUser, "After"));
}

// Runs `body` in a child process, waits until it reports (its result
// byte), then kills it with SIGKILL. Returns the byte.
template <typename Body>
char RunChildThenKill(Body body) {
  int fds[2];
  if (pipe(fds) != 0) return '?';
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    char result = body() ? 'y' : 'n';
    if (write(fds[1], &result, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(fds[1]);
  char result = '?';
  if (read(fds[0], &result, 1) != 1) result = '?';
  close(fds[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return result;
}

constexpr int kKeysPerScope = 20;

bool WriteScope(bool end_it) {
  PosixRegistry registry;
  bool ok = Write(registry, kUser, "Base", 1) && Write(registry, kMachine, "Base", 1);
  registry.BeginAtomicScope();
  for (int i = 0; ok && i < kKeysPerScope; ++i) {
    ok = Write(registry, kUser, "Killed\\k" + std::to_string(i), i) &&
         Write(registry, kMachine, "Killed\\k" + std::to_string(i), i) &&
         Write(registry, kUser, "Base", 100 + i);
  }
  if (end_it) registry.EndAtomicScope();
  return ok;
}

TEST(AtomicScope, ProcessKilledInsideAScopeLeavesNoneOfItsWrites) {
  TempHiveDir dir;
  ASSERT_EQ('y', RunChildThenKill([] { return WriteScope(false); }));
  EXPECT_EQ(-1, ReadFresh(kUser, "Killed"));
  EXPECT_EQ(-1, ReadFresh(kMachine, "Killed"));
  EXPECT_EQ(1, ReadFresh(kUser, "Base"));  // written before the scope
  EXPECT_EQ(1, ReadFresh(kMachine, "Base"));
}

TEST(AtomicScope, ProcessKilledAfterTheScopeKeepsAllOfItsWrites) {
  TempHiveDir dir;
  ASSERT_EQ('y', RunChildThenKill([] { return WriteScope(true); }));
  for (int i = 0; i < kKeysPerScope; ++i) {
    EXPECT_EQ(i, ReadFresh(kUser, "Killed\\k" + std::to_string(i)));
    EXPECT_EQ(i, ReadFresh(kMachine, "Killed\\k" + std::to_string(i)));
  }
  EXPECT_EQ(100 + kKeysPerScope - 1, ReadFresh(kUser, "Base"));
}

// A writer waits for another process's scope instead of failing.
TEST(Concurrency, WriterWaitsForAnotherProcessScope) {
  TempHiveDir dir;
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    PosixRegistry registry;
    registry.BeginAtomicScope();
    char result = Write(registry, kUser, "Held", 1) ? 'y' : 'n';
    if (write(fds[1], &result, 1) != 1) _exit(2);
    usleep(300 * 1000);  // holds the hive's write lock meanwhile
    registry.EndAtomicScope();
    _exit(0);
  }
  close(fds[1]);
  char result = '?';
  ASSERT_EQ(1, read(fds[0], &result, 1));
  close(fds[0]);
  EXPECT_EQ('y', result);
  PosixRegistry registry;
  EXPECT_TRUE(Write(registry, kUser, "Waiting", 2));
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(1, ReadFresh(kUser, "Held"));
  EXPECT_EQ(2, ReadFresh(kUser, "Waiting"));
}

// Several processes create the hives and write at once, in scopes and
// without: no write fails and none is lost.
TEST(Concurrency, ProcessesWritingAtOnceAllSucceed) {
  TempHiveDir dir;
  constexpr int kProcesses = 4;
  constexpr int kRounds = 40;
  pid_t pids[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    pids[p] = fork();
    if (pids[p] == 0) {
      PosixRegistry registry;
      int failures = 0;
      for (int round = 0; round < kRounds; ++round) {
        bool scoped = round % 2 == 0;
        std::string path = "Busy\\p" + std::to_string(p) + "\\r" + std::to_string(round);
        // A scope that read a hive another process wrote since is run
        // again, as the exports do.
        for (int run = 0; run < 3; ++run) {
          int run_failures = 0;
          if (scoped) registry.BeginAtomicScope();
          if (!Write(registry, kUser, path, round)) ++run_failures;
          if (!Write(registry, kMachine, path, round)) ++run_failures;
          if (!Write(registry, kUser, "Busy\\Shared", p)) ++run_failures;
          if (scoped && registry.EndAtomicScope().end == platform::ScopeEnd::kRetry && run < 2)
            continue;
          failures += run_failures;
          break;
        }
      }
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
  }
  for (int p = 0; p < kProcesses; ++p) {
    for (int round = 0; round < kRounds; ++round) {
      std::string path = "Busy\\p" + std::to_string(p) + "\\r" + std::to_string(round);
      EXPECT_EQ(round, ReadFresh(kUser, path)) << path;
      EXPECT_EQ(round, ReadFresh(kMachine, path)) << path;
    }
  }
}

// A scope that wrote one hive makes the other while processes are making
// the first: none may wait on another's making of a hive while that one
// waits for this scope's lock (the last would give up after the budget).
// The hives are made afresh in every trial, where the race is; the
// processes share one processor, as on a small machine, where the making
// of a hive is often interrupted.
TEST(Concurrency, ScopesMakingBothHivesAtOnceAllSucceed) {
  constexpr int kProcesses = 4;
  constexpr int kTrials = 30;
  cpu_set_t one_cpu;
  CPU_ZERO(&one_cpu);
  const int cpu = sched_getcpu();
  CPU_SET(cpu >= 0 ? cpu : 0, &one_cpu);
  void* memory = mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, memory);
  auto* go = new (memory) std::atomic<bool>(false);
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TempHiveDir dir;
    go->store(false);
    pid_t pids[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
      pids[p] = fork();
      ASSERT_GE(pids[p], 0);
      if (pids[p] == 0) {
        sched_setaffinity(0, sizeof one_cpu, &one_cpu);  // best effort
        while (!go->load()) std::this_thread::yield();
        PosixRegistry registry;
        const std::string path = "Made\\p" + std::to_string(p);
        for (int run = 0; run < 3; ++run) {
          registry.BeginAtomicScope();
          bool ok = Write(registry, kUser, path, p) && Write(registry, kMachine, path, p);
          platform::ScopeEnd end = registry.EndAtomicScope().end;
          if (end == platform::ScopeEnd::kRetry) continue;
          _exit(ok && end == platform::ScopeEnd::kCommitted ? 0 : 1);
        }
        _exit(1);
      }
    }
    go->store(true);
    bool all = true;
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(pid, waitpid(pid, &status, 0));
      all &= WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ASSERT_TRUE(all) << "a scope failed";
    for (int p = 0; p < kProcesses; ++p) {
      EXPECT_EQ(p, ReadFresh(kUser, "Made\\p" + std::to_string(p)));
      EXPECT_EQ(p, ReadFresh(kMachine, "Made\\p" + std::to_string(p)));
    }
  }
  munmap(memory, sizeof(std::atomic<bool>));
}

}  // namespace
}  // namespace dezodi::testing
