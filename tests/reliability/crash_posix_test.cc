// Writers killed with SIGKILL at random moments. After every kill both hives
// open and pass the integrity check, every export call's writes are there
// whole or not at all, and nothing a finished call committed is lost.
//
// DEZODI_CRASH_KILLS sets the number of kills (default 300),
// DEZODI_RELIABILITY_SEED the random seed (default: random, printed).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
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

constexpr int32_t kScheme = 2;

// The writer's export calls, numbered from 1, in rounds of four. Round i
// sets function 3 to (2i, 2i+1) (one call, two values), sets function 7 to
// i, copies the user's store to the machine's (many writes in one call),
// and generates the command list from the machine's values.
int32_t RunCall(uint64_t call) {
  const auto round = static_cast<uint32_t>((call - 1) / 4 + 1);
  switch ((call - 1) % 4) {
    case 0:
      return ZEL_func_SetParameters(3, kScheme, ZELValueArray{2 * round, 2 * round + 1});
    case 1:
      return ZEL_func_SetParameters(7, kScheme, ZELValueArray{round});
    case 2:
      return ZEL_cmd_UpdateHKLM(kScheme);
    default:
      return ZEL_func_CreateCommands(kScheme);
  }
}

// The "cmd" value generated from function 3 at (2k, 2k+1) and function 7
// at k: records 300 and 301 of function 3, then 700 of function 7.
StoredValue CommandList(uint32_t k) {
  const uint32_t records[3][9] = {{36, 300, 2 * k, 2 * k + 1, 3, 1, 0, 2, 0},
                                  {36, 301, 2 * k + 1, 2 * k, 0, 0, 0, 0, 0},
                                  {36, 700, k, 0, 0, 0, 0, 0, 0}};
  StoredValue value{platform::ValueType::kBinary, {}};
  for (const auto& record : records) {
    for (uint32_t field : record) {
      for (int b = 0; b < 4; ++b) value.data.push_back(static_cast<uint8_t>(field >> (8 * b)));
    }
  }
  return value;
}

// Everything the writer's calls touch.
struct HiveState {
  std::optional<StoredValue> user_ac, user_dc, user_common, user_cmd;
  std::optional<StoredValue> machine_ac, machine_dc, machine_common, machine_cmd;

  bool operator==(const HiveState& o) const {
    return user_ac == o.user_ac && user_dc == o.user_dc && user_common == o.user_common &&
           user_cmd == o.user_cmd && machine_ac == o.machine_ac && machine_dc == o.machine_dc &&
           machine_common == o.machine_common && machine_cmd == o.machine_cmd;
  }
};

std::optional<StoredValue> DwordIf(bool present, uint32_t v) {
  return present ? std::optional<StoredValue>(Dword(v)) : std::nullopt;
}

// The state after the first n calls.
HiveState Expected(uint64_t n) {
  const uint64_t rounds = n / 4, rest = n % 4;
  const auto sets3 = static_cast<uint32_t>(rounds + (rest >= 1));
  const auto sets7 = static_cast<uint32_t>(rounds + (rest >= 2));
  const auto updates = static_cast<uint32_t>(rounds + (rest >= 3));
  const auto generations = static_cast<uint32_t>(rounds);
  HiveState s;
  s.user_ac = DwordIf(sets3 > 0, 2 * sets3);
  s.user_dc = DwordIf(sets3 > 0, 2 * sets3 + 1);
  s.user_common = DwordIf(sets7 > 0, sets7);
  if (generations > 0) s.user_cmd = CommandList(generations);
  // Update i copies the parameters of round i and the list of round i-1
  // (none before the first generation).
  s.machine_ac = DwordIf(updates > 0, 2 * updates);
  s.machine_dc = DwordIf(updates > 0, 2 * updates + 1);
  s.machine_common = DwordIf(updates > 0, updates);
  if (updates > 1) s.machine_cmd = CommandList(updates - 1);
  return s;
}

HiveState Observe(platform::Registry& registry) {
  const std::string user = SchemeKey(paths::kPolicyBase, kScheme);
  const std::string machine = SchemeKey(paths::kSchemeBase, kScheme);
  const std::string user_common = std::string(paths::kPolicyBase) + "\\func7";
  const std::string machine_common = std::string(paths::kSchemeBase) + "\\func7";
  HiveState s;
  s.user_ac = ReadStored(registry, RegistryRoot::kCurrentUser, user + "\\func3", "param0");
  s.user_dc = ReadStored(registry, RegistryRoot::kCurrentUser, user + "\\func3", "param1");
  s.user_common = ReadStored(registry, RegistryRoot::kCurrentUser, user_common, "param0");
  s.user_cmd = ReadStored(registry, RegistryRoot::kCurrentUser, user, "cmd");
  s.machine_ac = ReadStored(registry, RegistryRoot::kLocalMachine, machine + "\\func3", "param0");
  s.machine_dc = ReadStored(registry, RegistryRoot::kLocalMachine, machine + "\\func3", "param1");
  s.machine_common = ReadStored(registry, RegistryRoot::kLocalMachine, machine_common, "param0");
  s.machine_cmd = ReadStored(registry, RegistryRoot::kLocalMachine, machine, "cmd");
  return s;
}

std::string Describe(const std::optional<StoredValue>& v) {
  if (!v) return "-";
  std::ostringstream out;
  out << "type " << static_cast<uint32_t>(v->type) << " [";
  for (size_t i = 0; i < v->data.size() && i < 12; ++i) out << (i ? " " : "") << int(v->data[i]);
  if (v->data.size() > 12) out << " ... " << v->data.size() << " bytes";
  out << "]";
  return out.str();
}

std::string Describe(const HiveState& s) {
  return "user ac " + Describe(s.user_ac) + ", dc " + Describe(s.user_dc) + ", common " +
         Describe(s.user_common) + ", cmd " + Describe(s.user_cmd) + "; machine ac " +
         Describe(s.machine_ac) + ", dc " + Describe(s.machine_dc) + ", common " +
         Describe(s.machine_common) + ", cmd " + Describe(s.machine_cmd);
}

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

// Runs the calls from `first` on until killed; a call that fails ends the
// process with code 3.
[[noreturn]] void Writer(Progress* progress, uint64_t first) {
  LibraryStateTestHelper::Reload(std::make_unique<HiveTestPlatform>());
  InitDEZODI();
  for (uint64_t call = first;; ++call) {
    progress->started = call;
    const int32_t result = RunCall(call);
    if (result != 1) {
      progress->failed_result = result;
      progress->failed = call;
      _exit(3);
    }
    progress->finished = call;
  }
}

class CrashPosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No hive connection of this process may be open across fork.
    LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
    void* shared =
        mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, shared);
    progress_ = new (shared) Progress();
  }
  void TearDown() override {
    if (progress_) munmap(progress_, sizeof(Progress));
    LibraryStateTestHelper::Reload();
  }

  Progress* progress_ = nullptr;
};

TEST_F(CrashPosixTest, KilledWritersLeaveWholeCallsAndLoseNoCommit) {
  ScratchDir dir("crash");
  ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", dir.path().c_str());
  ScopedEnv writable("DEZODI_MACHINE_HIVE_READONLY", nullptr);
  const uint64_t kills = EnvNumber("DEZODI_CRASH_KILLS", 300);
  const uint64_t seed = EnvNumber("DEZODI_RELIABILITY_SEED", std::random_device()());
  std::mt19937_64 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (DEZODI_RELIABILITY_SEED)");

  uint64_t committed = 0;  // calls whose writes the hives hold
  uint64_t mid_call = 0;   // kills while a call was running
  uint64_t undecided = 0;  // ... of which the call's writes had been committed
  // Kill times scale to this machine and build: a run that got nothing done
  // lengthens them, a run of many calls shortens them, so that a writer is
  // killed after some 5 to 50 calls, and at every point of its start-up.
  // Most kills come within the span, some up to four spans later.
  int64_t span_us = 2000;
  std::bernoulli_distribution pick_late(0.3);
  for (uint64_t kill_number = 1; kill_number <= kills; ++kill_number) {
    const uint64_t before = committed;
    progress_->started = committed;
    progress_->finished = committed;
    progress_->failed = 0;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) Writer(progress_, committed + 1);

    const int64_t delay_us =
        pick_late(random) ? std::uniform_int_distribution<int64_t>(span_us, 4 * span_us)(random)
                          : std::uniform_int_distribution<int64_t>(0, span_us)(random);
    std::this_thread::sleep_until(start + std::chrono::microseconds(delay_us));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself (wait status " << status << "): call "
        << progress_->failed.load() << " returned " << progress_->failed_result.load();

    const uint64_t started = progress_->started, finished = progress_->finished;
    SCOPED_TRACE("kill " + std::to_string(kill_number) + " after " + std::to_string(delay_us) +
                 " us, calls started " + std::to_string(started) + ", finished " +
                 std::to_string(finished));
    for (RegistryRoot root : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine}) {
      const std::string hive = dir.Hive(root);
      if (!std::filesystem::exists(hive)) continue;
      std::string problem;
      ASSERT_TRUE(platform::CheckHiveFile(hive, &problem)) << problem;
    }

    HiveState observed;
    {
      // A fresh registry, closed again before the next fork.
      std::unique_ptr<platform::Platform> reader = platform::NewPlatform();
      observed = Observe(reader->registry());
    }
    if (observed == Expected(finished)) {
      committed = finished;
    } else if (started > finished && observed == Expected(started)) {
      committed = started;
      ++undecided;
    } else {
      FAIL() << "hives hold neither the state after call " << finished << " nor after call "
             << started << ":\n  found    " << Describe(observed) << "\n  expected "
             << Describe(Expected(finished));
    }
    if (started > finished) ++mid_call;
    const uint64_t calls = finished - before;
    if (calls < 5) span_us = std::min<int64_t>(span_us * 5 / 4 + 100, 2000000);
    if (calls > 50) span_us = std::max<int64_t>(span_us * 4 / 5, 200);
  }
  // The run must have got somewhere for the checks to mean anything.
  EXPECT_GT(committed, kills);
  EXPECT_GT(mid_call, kills / 2);
  std::printf(
      "[ crash    ] %llu kills survived, %llu inside an export call (%llu after its "
      "commit), %llu calls committed, last kill span %lld us, seed %llu\n",
      static_cast<unsigned long long>(kills), static_cast<unsigned long long>(mid_call),
      static_cast<unsigned long long>(undecided), static_cast<unsigned long long>(committed),
      static_cast<long long>(span_us), static_cast<unsigned long long>(seed));
}

}  // namespace
}  // namespace dezodi::reliability
