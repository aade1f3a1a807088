// A hive held locked by another process, with the call's lock budget cut
// short for the test: reading commands answer from what is stored, writing
// ones give up after one budget, name the hive and store nothing.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

// Built into the in-process suite only: the budget is this process's.
#ifdef DEZODI_TOOL_IN_PROCESS
#include <sqlite3.h>

#include "frame/library_state_test_helper.h"
#include "platform/posix/hive_lock_budget_test_helper.h"
#include "platform/posix/registry_posix.h"
#include "platform/text.h"

namespace dezodi::testing {
namespace {

// How the holder keeps others out: its own open transaction (the write
// lock; readers go on), or SQLite's exclusive locking mode, as another
// program may leave a hive (readers are kept out too).
enum class Hold { kWriteLock, kExclusiveMode };

// SQLite's exclusive locking mode on `file` after one write: the lock stays
// with the connection until it closes. True when held.
bool HoldExclusively(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
  return sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr,
                      nullptr, nullptr) == SQLITE_OK;
}

// A child process that holds the per-user hive of `registry` as `hold`
// says until Release.
class LockHolder {
 public:
  explicit LockHolder(const std::string& registry, Hold hold = Hold::kWriteLock) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      if (hold == Hold::kExclusiveMode) {
        char held = HoldExclusively(registry + "/user.hive") ? 'y' : 'n';
        if (write(ready[1], &held, 1) != 1) _exit(1);
        char byte;
        while (read(release[0], &byte, 1) > 0) {
        }
        _exit(0);
      }
      setenv("DEZODI_REGISTRY_DIR", registry.c_str(), 1);
      platform::PosixRegistry holder;
      holder.BeginAtomicScope();
      std::unique_ptr<platform::RegistryKey> key;
      char held =
          holder.CreateKey(platform::RegistryRoot::kCurrentUser, Widen("Holder"),
                           platform::KeyAccess::kAllAccess, &key) == platform::WinError::kSuccess
              ? 'y'
              : 'n';
      if (write(ready[1], &held, 1) != 1) _exit(1);
      char byte;
      while (read(release[0], &byte, 1) > 0) {
      }
      holder.FailAtomicScope(platform::WinError::kGenFailure);  // stores nothing
      holder.EndAtomicScope();
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char held = 'n';
    if (read(ready[0], &held, 1) == 1) held_ = held == 'y';
    close(ready[0]);
  }
  ~LockHolder() { Release(); }

  bool held() const { return held_; }
  pid_t pid() const { return pid_; }
  void Release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// Short, so that a wait for a held lock costs the test little.
constexpr std::chrono::milliseconds kBudget{300};

class CliLockTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    platform::HiveLockBudgetTestHelper::Set(kBudget);
  }
  void TearDown() override {
    platform::HiveLockBudgetTestHelper::Reset();
    CliTest::TearDown();
  }
};

TEST_F(CliLockTest, AHeldHiveEndsWritingCommandsWithinOneBudgetAndReadingOnesAnswer) {
  ASSERT_EQ(Run({"set", "1", "--scheme", "0", "15 minutes", "NEVER"}).code, 0);
  const std::string stored = Run({"--json", "get", "1", "--scheme", "0", "--user"}).out;
  // The last run's library lets go of the hives, as its process would: a
  // child forked with this process's SQLite connections open shares their
  // state and locks, which SQLite does not support.
  LibraryStateTestHelper::Reload();
  LockHolder holder(registry());
  ASSERT_TRUE(holder.held());
  struct Case {
    std::vector<std::string> command;
    int code;
  };
  const Case cases[] = {{{"functions", "--scheme", "0"}, 0},
                        {{"commands", "--scheme", "0"}, 0},
                        {{"status", "--scheme", "0"}, 0},
                        {{"set", "1", "--scheme", "0", "300", "600"}, 1},
                        {{"create-commands", "--scheme", "0", "--user"}, 1},
                        {{"commands", "--scheme", "0", "--store"}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + (c.command.size() > 3 ? " " + c.command.back() : ""));
    auto start = std::chrono::steady_clock::now();
    CliResult r = Run(c.command);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(r.code, c.code) << r;
    if (c.code == 0) continue;
    // The hive and its holder named, as the kernel's lock table tells them.
    EXPECT_NE(r.err.find("user.hive (held by process "), std::string::npos) << r;
    EXPECT_NE(r.err.find("): another process holds this hive locked"), std::string::npos) << r;
    // The budget the call had, not the one a user gets.
    EXPECT_NE(r.err.find("gave up waiting for it after " + std::to_string(kBudget.count()) + " ms"),
              std::string::npos)
        << r;
    // One budget for the command, not one per statement or per call.
    EXPECT_LT(seconds.count(), 3.0) << r;
  }
  holder.Release();
  EXPECT_EQ(Run({"--json", "get", "1", "--scheme", "0", "--user"}).out, stored);
}

// A hive in another process's exclusive locking mode cannot even be read:
// a reading command gives up once for the whole command, not once per
// statement (which here would be dozens of budgets), and names the holder.
TEST_F(CliLockTest, AHiveHeldExclusivelyEndsReadingCommandsWithinOneBudgetNamingTheHolder) {
  ASSERT_EQ(Run({"set", "1", "--scheme", "0", "15 minutes", "NEVER"}).code, 0);
  // The last run's library lets go of the hives, as its process would.
  LibraryStateTestHelper::Reload();
  LockHolder holder(registry(), Hold::kExclusiveMode);
  ASSERT_TRUE(holder.held());
  const std::string named = "user.hive (held by process " + std::to_string(holder.pid());
  const std::vector<std::string> kCommands[] = {
      {"functions", "--scheme", "0"}, {"commands", "--scheme", "0"}, {"status", "--scheme", "0"}};
  for (const auto& command : kCommands) {
    SCOPED_TRACE(command[0]);
    auto start = std::chrono::steady_clock::now();
    CliResult r = Run(command);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.code, 1) << r;
    EXPECT_NE(r.err.find(named), std::string::npos) << r;
    // Loose, for a loaded machine: a budget per statement (dozens of them)
    // would pass it many times over.
    EXPECT_LT(waited, 10 * kBudget) << r;
  }
}

}  // namespace
}  // namespace dezodi::testing
#endif  // DEZODI_TOOL_IN_PROCESS
