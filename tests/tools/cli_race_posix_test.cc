// Two commands started together on one registry: each export call's reads
// and writes of a hive are one serial step, so the result is one of the two
// serial orders. And a lock that another process keeps: a command gives up
// within the call's budget, names the hive, and loses nothing.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/hive_dir_posix.h"
#include "platform/posix/registry_posix.h"
#include "platform/text.h"
#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

long EnvNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atol(value) : fallback;
}

// create-commands --user reads each function's per-user values and stores
// the defaults where there are none; set stores the user's. On an empty
// store, in either serial order set's values remain.
TEST_F(CliTest, SetRacingAGenerationThatStoresDefaultsIsNeverLost) {
  // scripts/test-reliability.sh runs 300 rounds.
  const long rounds = EnvNumber("DEZODI_RACE_ROUNDS", 30);
  fs::copy(registry(), dir() / "empty");
  for (long round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(registry());
    fs::copy(dir() / "empty", registry());
    pid_t generation = Start({"create-commands", "--scheme", "0", "--user"}, "generation");
    pid_t set = Start({"--json", "set", "1", "--scheme", "0", "15 minutes", "NEVER"}, "set");
    CliResult set_result = Wait(set, "set");
    CliResult generation_result = Wait(generation, "generation");
    ASSERT_EQ(set_result.code, 0) << set_result;
    ASSERT_EQ(generation_result.code, 0) << generation_result;
    json stored = json::parse(set_result.out)["values"];
    CliResult now = Run({"--json", "get", "1", "--scheme", "0", "--user"});
    ASSERT_EQ(now.code, 0) << now;
    ASSERT_EQ(json::parse(now.out)["values"], stored) << "set's values were lost";
  }
  std::printf("[ race     ] %ld rounds: set's values kept in all\n", rounds);
}

// This process holds the user hive's write lock (an open transaction) the
// whole time, longer than any call waits. Reading commands store nothing,
// so they answer from what is stored; each writing command gives up after
// one budget and names the hive; the values stored before are still there.
TEST_F(CliTest, ALockHeldByAnotherProcessEndsWritingCommandsWithinTheBudget) {
  if (!std::getenv("DEZODI_LOCK_TEST"))
    GTEST_SKIP() << "waits out the 10 s budget per command: scripts/test-reliability.sh runs it "
                    "with DEZODI_LOCK_TEST=1";
  ASSERT_EQ(Run({"set", "1", "--scheme", "0", "15 minutes", "NEVER"}).code, 0);
  const std::string stored = Run({"--json", "get", "1", "--scheme", "0", "--user"}).out;
  {
    ScopedEnv env("DEZODI_REGISTRY_DIR", registry().c_str());
    platform::PosixRegistry holder;
    holder.BeginAtomicScope();
    std::unique_ptr<platform::RegistryKey> key;
    ASSERT_EQ(platform::WinError::kSuccess,
              holder.CreateKey(platform::RegistryRoot::kCurrentUser, Widen("Holder"),
                               platform::KeyAccess::kAllAccess, &key));
    struct Case {
      std::vector<std::string> command;
      int code;
    };
    const Case kCases[] = {{{"functions", "--scheme", "0"}, 0},
                           {{"commands", "--scheme", "0"}, 0},
                           {{"set", "1", "--scheme", "0", "300", "600"}, 1},
                           {{"create-commands", "--scheme", "0", "--user"}, 1}};
    for (const Case& c : kCases) {
      const std::vector<std::string>& command = c.command;
      SCOPED_TRACE(command[0]);
      auto start = std::chrono::steady_clock::now();
      CliResult r = Run(command);
      auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
      EXPECT_EQ(r.code, c.code) << r;
      if (c.code == 0) continue;
      // The hive and its holder (this test's process) named.
      EXPECT_NE(r.err.find("user.hive (held by process " + std::to_string(getpid())),
                std::string::npos)
          << r;
      EXPECT_NE(r.err.find("): another process holds this hive locked"), std::string::npos) << r;
      // One budget, not one per statement or per call of the command.
      EXPECT_LT(seconds.count(), 20.0) << r;
      std::printf("[ lock     ] %s gave up after %.1f s\n", command[0].c_str(), seconds.count());
    }
    holder.FailAtomicScope(platform::WinError::kGenFailure);  // stores nothing
    holder.EndAtomicScope();
  }
  EXPECT_EQ(Run({"--json", "get", "1", "--scheme", "0", "--user"}).out, stored);
}

}  // namespace
}  // namespace dezodi::testing
