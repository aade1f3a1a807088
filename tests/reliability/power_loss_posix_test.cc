// Power cuts at every sync and at random points between, replayed from a
// record of every write and sync the hives made (RecordingVfs), with the
// writes since each file's last sync dropped, kept, kept in part, or torn
// at 512-byte sectors. The writers are the library's exports, with the
// library kept loaded (its hives open), and two-hive calls like an import.
// Every rebuilt registry must open sound, hold a whole state after some
// call (nothing torn), and hold every call that had answered success.
//
// DEZODI_POWER_LOSS_STEPS sets the number of calls (default 24),
// DEZODI_POWER_LOSS_POINTS the random points (default 60),
// DEZODI_RELIABILITY_SEED the seed (default: random, printed).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "frame/call_context.h"
#include "frame/library_state.h"
#include "frame/library_state_test_helper.h"
#include "platform/posix/hive_check.h"
#include "reliability/hive_test_util.h"
#include "reliability/recording_vfs_posix.h"

namespace dezodi::reliability {
namespace {

namespace fs = std::filesystem;
using platform::KeyAccess;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::WinError;

constexpr int32_t kScheme = 2;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

// Every key and value below `key`, in the registry's order.
void DumpKey(platform::Registry& registry, RegistryKey& key, const std::string& path,
             std::string* out) {
  ZELString name;
  platform::ValueType type;
  std::vector<uint8_t> data;
  for (uint32_t i = 0; registry.EnumValue(key, i, &name, &type, &data) == WinError::kSuccess; ++i) {
    *out += path + "|" + ToUtf8(name) + "=" + std::to_string(static_cast<int>(type)) + ":";
    for (uint8_t b : data) *out += std::to_string(b) + ",";
    *out += "\n";
  }
  for (uint32_t i = 0;; ++i) {
    ZELCHAR buffer[256];
    uint32_t chars = 256;
    if (registry.EnumKey(key, i, buffer, &chars) != WinError::kSuccess) break;
    ZELString child(buffer, chars);
    std::unique_ptr<RegistryKey> sub;
    if (registry.OpenSubKey(key, child, KeyAccess::kRead, &sub) != WinError::kSuccess) {
      *out += path + "\\" + ToUtf8(child) + " unreadable\n";
      continue;
    }
    DumpKey(registry, *sub, path + "\\" + ToUtf8(child), out);
  }
}

std::string Dump(platform::Registry& registry, RegistryRoot root) {
  std::unique_ptr<RegistryKey> key;
  WinError e = registry.OpenKey(root, ZELString(), KeyAccess::kRead, &key);
  if (e != WinError::kSuccess) return "cannot open: " + std::to_string(static_cast<int>(e));
  std::string out;
  DumpKey(registry, *key, "", &out);
  return out;
}

// Call `step` (from 1): the library's writers in turn (two values of a
// function, a common value, the copy machine-wide, the generation of the
// list), and every fifth step one call writing both hives, as an import.
int32_t RunStep(uint64_t step) {
  if (step % 5 == 0) {
    platform::Registry& registry = State().platform().registry();
    return RunInCall<int32_t>(State().platform(), 0, [&] {
      for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
        std::unique_ptr<RegistryKey> key;
        if (registry.CreateKey(root, Widen("Software\\PowerLoss\\Imported"), KeyAccess::kWrite,
                               &key) != WinError::kSuccess)
          return 0;
        // Large enough to span several 512-byte sectors of a page.
        std::vector<uint8_t> bytes(1500, static_cast<uint8_t>(step));
        if (registry.SetValue(*key, Widen("step" + std::to_string(step % 3)),
                              platform::ValueType::kBinary, bytes.data(),
                              static_cast<uint32_t>(bytes.size())) != WinError::kSuccess)
          return 0;
      }
      return 1;
    });
  }
  const auto round = static_cast<uint32_t>((step - 1) / 4 + 1);
  switch ((step - 1) % 4) {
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

struct Snapshot {
  std::string machine, user;
};

Snapshot Observe(const std::string& dir) {
  ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", dir.c_str());
  platform::PosixRegistry registry;
  return {Dump(registry, RegistryRoot::kLocalMachine), Dump(registry, RegistryRoot::kCurrentUser)};
}

class PowerLossPosixTest : public ::testing::Test {
 protected:
  void TearDown() override { LibraryStateTestHelper::Reload(); }
};

TEST_F(PowerLossPosixTest, EveryCutLeavesSoundWholeHivesWithEveryAnsweredCall) {
  ScratchDir dir("power-loss");
  ScopedEnv writable("DEZODI_MACHINE_HIVE_READONLY", nullptr);
  const uint64_t steps = EnvNumber("DEZODI_POWER_LOSS_STEPS", 24);
  const uint64_t random_points = EnvNumber("DEZODI_POWER_LOSS_POINTS", 60);
  const uint64_t seed = EnvNumber("DEZODI_RELIABILITY_SEED", std::random_device()());
  SCOPED_TRACE("seed " + std::to_string(seed) + " (DEZODI_RELIABILITY_SEED)");
  std::mt19937_64 random(seed);

  RecordingVfs vfs;
  std::vector<Snapshot> states{Snapshot{}};  // states[i]: after step i
  std::vector<size_t> answered{0};           // answered[i]: ops recorded when step i answered
  {
    ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", dir.path().c_str());
    vfs.StartRecording(dir.path().string());
    states[0] = Observe(dir.path().string());
    // The library stays loaded through the first half (its hives open, so
    // nothing is checkpointed), is unloaded (the last close checkpoints),
    // then loaded again for the rest.
    for (int half = 0; half < 2; ++half) {
      LibraryStateTestHelper::Reload(std::make_unique<HiveTestPlatform>());
      InitDEZODI();
      const uint64_t first = half == 0 ? 1 : steps / 2 + 1, last = half == 0 ? steps / 2 : steps;
      for (uint64_t step = first; step <= last; ++step) {
        ASSERT_EQ(RunStep(step), 1) << "step " << step;
        answered.push_back(vfs.ops().size());
        states.push_back(Observe(dir.path().string()));
      }
      LibraryStateTestHelper::Reload(std::make_unique<testing::FakePlatform>());
    }
    vfs.StopRecording();
  }
  ASSERT_NE(states.front().user, states.back().user);
  const std::vector<size_t> syncs = vfs.SyncPoints();
  ASSERT_FALSE(syncs.empty());

  std::vector<size_t> points;
  for (size_t sync : syncs) {
    points.push_back(sync);      // just before the sync
    points.push_back(sync + 1);  // just after it
  }
  std::uniform_int_distribution<size_t> anywhere(0, vfs.ops().size());
  for (uint64_t i = 0; i < random_points; ++i) points.push_back(anywhere(random));

  const Unsynced kModes[] = {Unsynced::kDropped, Unsynced::kKept, Unsynced::kRandomSubset,
                             Unsynced::kTornSectors};
  // The rebuilt files on a memory file system where there is one: opening
  // them syncs, and the disk's syncs would be most of the test's time.
  const fs::path cut_root = fs::is_directory("/dev/shm")
                                ? fs::path("/dev/shm") / ("dezodi-cut-" + std::to_string(getpid()))
                                : dir.path();
  struct RemoveAfter {
    fs::path path;
    ~RemoveAfter() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } remove_after{cut_root / "cut"};
  int states_checked = 0, corrupt = 0, torn = 0, lost = 0;
  for (size_t point : points) {
    // The last step that had answered by then, and so must be kept.
    size_t kept = 0;
    while (kept + 1 < answered.size() && answered[kept + 1] <= point) ++kept;
    for (Unsynced mode : kModes) {
      SCOPED_TRACE("cut before op " + std::to_string(point) + " of " +
                   std::to_string(vfs.ops().size()) + ", mode " +
                   std::to_string(static_cast<int>(mode)));
      const fs::path cut = cut_root / "cut";
      fs::remove_all(cut);
      fs::create_directories(cut);
      vfs.Rebuild(point, mode, random, cut.string());
      ++states_checked;
      std::string problem;
      bool sound = true;
      for (const char* name : {"machine.hive", "user.hive"}) {
        if (fs::exists(cut / name) && !platform::CheckHiveFile((cut / name).string(), &problem)) {
          ADD_FAILURE() << name << ": " << problem;
          sound = false;
        }
      }
      if (!sound) {
        ++corrupt;
        continue;
      }
      const Snapshot now = Observe(cut.string());
      // Each hive as after some step; and at least as after the last one
      // that had answered (the one running then may be there or not).
      bool whole_machine = false, whole_user = false, has_answered = false;
      for (size_t i = 0; i < states.size(); ++i) {
        whole_machine = whole_machine || now.machine == states[i].machine;
        whole_user = whole_user || now.user == states[i].user;
        if (i >= kept && i <= kept + 1) {
          for (size_t j = kept; j <= kept + 1 && j < states.size(); ++j)
            if (now.machine == states[i].machine && now.user == states[j].user) has_answered = true;
        }
      }
      if (!whole_machine || !whole_user) {
        ++torn;
        ADD_FAILURE() << "a state after no call:\n" << now.machine << "---\n" << now.user;
      } else if (!has_answered) {
        ++lost;
        ADD_FAILURE() << "step " << kept << " had answered 1 and is lost";
      }
    }
  }
  std::printf(
      "[ power    ] %zu calls, %zu ops, %zu syncs: %d crash states: %d corrupt, %d torn, "
      "%d answered calls lost\n",
      answered.size() - 1, vfs.ops().size(), syncs.size(), states_checked, corrupt, torn, lost);
}

}  // namespace
}  // namespace dezodi::reliability
