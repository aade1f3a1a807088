// The tool's writing commands under injected I/O faults: the Nth write,
// sync or truncate of a hive file fails, for every N the command makes,
// while another connection holds the hives open (so the log is written at
// the commit, where a full disk shows). Every run ends with the registry
// exactly as before or after, sound, and the exit status and message say
// which.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/hive_dir_posix.h"
#include "platform/posix/hive_check.h"
#include "platform/posix/registry_posix.h"
#include "platform/text.h"
#include "regfile/reg_file.h"
#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;

// A connection of this process to the hives of `dir`, kept open while the
// tool runs, and the registry's content as .reg text.
class HiveHolder {
 public:
  // Opens both roots once so that the registry object connects to each hive. The keys are released
  // at the end of each pass; the connection lives as long as registry_.
  explicit HiveHolder(const std::string& dir) : env_("DEZODI_REGISTRY_DIR", dir.c_str()) {
    for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
      std::unique_ptr<platform::RegistryKey> key;
      registry_.OpenKey(root, ZELString(), platform::KeyAccess::kRead, &key);
    }
  }
  // A failed export comes back as text with its reason, so it shows up in the comparison of dumps
  // instead of passing as an empty registry.
  std::string Dump(RegistryRoot root) {
    ZELString text;
    std::string error;
    const char* name =
        root == RegistryRoot::kLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    if (!regfile::ExportRegKey(registry_, Widen(name), regfile::RegFormat::kVersion5, &text,
                               &error))
      return "export failed: " + error;
    return ToUtf8(text);
  }

 private:
  // Must stay declared before registry_: members are constructed in this order, so the directory
  // variable is set before the registry exists and is restored after it is gone.
  ScopedEnv env_;
  platform::PosixRegistry registry_;
};

// A hive file that does not exist counts as sound. The first damaged one ends the check, with its
// file name put before the problem; problem must not be null.
bool HivesSound(const std::string& dir, std::string* problem) {
  for (const char* name : {"machine.hive", "user.hive"}) {
    std::string file = dir + "/" + name;
    if (fs::exists(file) && !platform::CheckHiveFile(file, problem)) {
      *problem = std::string(name) + ": " + *problem;
      return false;
    }
  }
  return true;
}

// The setup commands run without faults and must succeed; args is the one command that is repeated
// with a fault at each operation.
struct SweepCase {
  const char* name;
  std::vector<std::vector<std::string>> setup;
  std::vector<std::string> args;
};

// Writes below both root keys, so that one command has to commit two hive files.
const char kTwoHiveImport[] =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\FaultTest]\n\"machine\"=dword:00000001\n"
    "\"text\"=\"written by the import\"\n\n"
    "[HKEY_CURRENT_USER\\Software\\FaultTest\\Deeper\\Still]\n\"user\"=dword:00000002\n"
    "\"bytes\"=hex:01,02,03,04,05,06,07,08\n";

// A 256 KB tmpfs with a registry directory, unmounted at the end; `ok` is
// false (with `why`) where mounting is refused.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& mount_point) : mount_point_(mount_point) {
    fs::create_directories(mount_point_);
    ok_ = mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, "size=256k,mode=0700") == 0;
    if (!ok_) why_ = std::strerror(errno);
    if (ok_) fs::create_directories(registry());
  }
  ~SmallDisk() {
    if (ok_) umount2(mount_point_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  std::string registry() const { return (mount_point_ / "registry").string(); }
  // Fills the disk up (to the last block); Free gives the room back.
  void Fill() const {
    std::ofstream filler(mount_point_ / "filler", std::ios::binary);
    std::string block(4096, 'x');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  void Free() const { fs::remove(mount_point_ / "filler"); }

 private:
  fs::path mount_point_;
  bool ok_ = false;
  std::string why_;
};

class CliFaultTest : public CliTest {
 protected:
  // Environment for the tool process alone. With at 0 no fault is requested, which is how the
  // operations are counted. The ASan option is needed because a preloaded library comes before the
  // ASan runtime, which otherwise refuses to start.
  std::map<std::string, std::string> FaultEnv(long at, const std::string& count_file = "") {
    std::map<std::string, std::string> env = {{"LD_PRELOAD", DEZODI_IO_FAULT_SHIM},
                                              {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    if (at > 0) env["DEZODI_FAULT_AT"] = std::to_string(at);
    if (!count_file.empty()) env["DEZODI_FAULT_COUNT_FILE"] = count_file;
    return env;
  }

  // The registry as the setup left it, restored before every run.
  void SaveTemplate() {
    fs::remove_all(dir() / "template");
    fs::copy(registry(), dir() / "template");
  }
  // The tool on the registry of `disk`.
  CliResult RunOn(const SmallDisk& disk, std::vector<std::string> args) {
    args.insert(args.begin(), {"--registry", disk.registry()});
    return Run(args, {}, /*with_registry=*/false);
  }
  void RestoreTemplate() {
    fs::remove_all(registry());
    fs::copy(dir() / "template", registry());
  }
};

TEST_F(CliFaultTest, EveryFailedWriteSyncOrTruncateLeavesTheStateBeforeOrAfterAndSaysWhich) {
  WriteWholeFile(dir() / "two-hives.reg", kTwoHiveImport);
  const std::string import_file = (dir() / "two-hives.reg").string();
  // The setup of update-machine stores values and records for the user first; otherwise the copy
  // could find nothing new to write.
  const SweepCase kCases[] = {
      {"set", {}, {"set", "1", "--scheme", "0", "15 minutes", "NEVER"}},
      {"update-machine",
       {{"set", "1", "--scheme", "1", "15 minutes", "NEVER"},
        {"create-commands", "--scheme", "1", "--user"}},
       {"update-machine", "--scheme", "1"}},
      {"create-commands --user", {}, {"create-commands", "--scheme", "2", "--user"}},
      {"reg import", {}, {"reg", "import", import_file}},
  };
  const std::string count_file = (dir() / "count").string();
  for (const SweepCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Gives each case a fresh registry, so the changes of one command do not become the starting
    // state of the next.
    Reseed();
    // The second Run is evaluated only when the assertion fails, to print the output.
    for (const auto& args : c.setup) ASSERT_EQ(Run(args).code, 0) << Run(args);
    SaveTemplate();

    std::string before[2], after[2];
    {
      // The holder is open while operations are counted because it is also open in the sweep, and
      // the count depends on it. The block closes it before the files are replaced below.
      HiveHolder holder(registry());
      before[0] = holder.Dump(RegistryRoot::kLocalMachine);
      before[1] = holder.Dump(RegistryRoot::kCurrentUser);
      CliResult r = Run(c.args, FaultEnv(0, count_file));
      ASSERT_EQ(r.code, 0) << r;
      after[0] = holder.Dump(RegistryRoot::kLocalMachine);
      after[1] = holder.Dump(RegistryRoot::kCurrentUser);
    }
    // If both states were equal, the sweep could not tell a stored change from an unchanged
    // registry.
    ASSERT_TRUE(before[0] != after[0] || before[1] != after[1]) << "the command changes nothing";
    const long operations = std::stol(ReadWholeFile(count_file));
    ASSERT_GT(operations, 0) << "no write reached a hive file: is the shim preloaded?";

    int stored = 0, nothing = 0, part = 0;
    // Operations are numbered from 1, so the last pass fails the final one that was counted.
    for (long n = 1; n <= operations; ++n) {
      SCOPED_TRACE("fault at operation " + std::to_string(n) + " of " + std::to_string(operations));
      // Comes before the holder is opened; the holder of the previous pass was closed at the end
      // of that pass, so no connection is left on the deleted files.
      RestoreTemplate();
      HiveHolder holder(registry());
      CliResult r = Run(c.args, FaultEnv(n));
      std::string now[2] = {holder.Dump(RegistryRoot::kLocalMachine),
                            holder.Dump(RegistryRoot::kCurrentUser)};
      std::string problem;
      EXPECT_TRUE(HivesSound(registry(), &problem)) << problem;
      // A fault may be one the command can survive. Success must then mean that both hives have
      // the complete new content.
      if (r.code == 0) {
        ++stored;
        EXPECT_EQ(now[0], after[0]) << r;
        EXPECT_EQ(now[1], after[1]) << r;
        continue;
      }
      // Any other status, such as the end by a signal, stops the sweep.
      ASSERT_EQ(r.code, 1) << r;
      if (now[0] == before[0] && now[1] == before[1]) {
        ++nothing;
        bool said = r.err.find("nothing was stored") != std::string::npos ||
                    r.err.find("nothing imported") != std::string::npos;
        EXPECT_TRUE(said) << r;
        continue;
      }
      // Only an import spans two hives whose commits can part: each hive
      // whole, and the message names the one that holds its part.
      ++part;
      ASSERT_EQ(std::string(c.name), "reg import") << r;
      for (int root = 0; root < 2; ++root) {
        EXPECT_TRUE(now[root] == before[root] || now[root] == after[root]) << r;
        const char* name = root == 0 ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
        bool holds = r.err.find(std::string(name) + " holds its part") != std::string::npos;
        // Checked both ways: if the machine hive was committed and the user hive was not, the
        // message must name HKEY_LOCAL_MACHINE and must not name HKEY_CURRENT_USER.
        EXPECT_EQ(holds, now[root] == after[root]) << r;
      }
    }
    std::printf("[ sweep    ] %s: %ld fault points: %d stored, %d nothing stored, %d one hive\n",
                c.name, operations, stored, nothing, part);
    EXPECT_GT(nothing, 0) << "no fault made the command fail";
  }
}

// A real full disk: a small tmpfs, filled up while the hives are open.
TEST_F(CliFaultTest, AFullDiskFailsTheWriteKeepsWhatWasStoredAndTheNextWriteWorks) {
  SmallDisk disk(dir() / "small");
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.why();
  const std::string small = disk.registry();
  auto RunSmall = [&](std::vector<std::string> args) { return RunOn(disk, std::move(args)); };
  ASSERT_EQ(RunSmall({"reg", "import", SamplePath("registry/os-power.reg")}).code, 0);
  ASSERT_EQ(RunSmall({"set", "1", "--scheme", "0", "15 minutes", "NEVER"}).code, 0);
  const std::string stored = RunSmall({"--json", "get", "1", "--scheme", "0", "--user"}).out;

  HiveHolder holder(small);
  disk.Fill();
  CliResult r = RunSmall({"set", "1", "--scheme", "0", "300", "600"});
  EXPECT_EQ(r.code, 1) << r;
  EXPECT_NE(r.err.find("nothing was stored"), std::string::npos) << r;
  EXPECT_EQ(RunSmall({"--json", "get", "1", "--scheme", "0", "--user"}).out, stored);
  std::string problem;
  EXPECT_TRUE(HivesSound(small, &problem)) << problem;

  disk.Free();
  r = RunSmall({"--json", "set", "1", "--scheme", "0", "300", "600"});
  EXPECT_EQ(r.code, 0) << r;
  EXPECT_NE(RunSmall({"--json", "get", "1", "--scheme", "0", "--user"}).out, stored);
}

// One failed open of a hive's log or shared-memory file (the tool alone,
// so each run makes them), with each errno a full disk or a failing device
// gives: set --ac either stores AC with DC kept (exit 0) or nothing (exit
// 1); it never stores the defaults over the stored DC value.
TEST_F(CliFaultTest, OneFailedOpenOfALogOrSharedMemoryStoresTheRightValuesOrNothing) {
  Reseed();
  ASSERT_EQ(Run({"set", "1", "--scheme", "0", "15 minutes", "NEVER"}).code, 0);
  const std::string before = Run({"--json", "get", "1", "--scheme", "0", "--user"}).out;
  SaveTemplate();
  ASSERT_EQ(Run({"set", "1", "--scheme", "0", "--ac", "1 minute"}).code, 0);
  const std::string after = Run({"--json", "get", "1", "--scheme", "0", "--user"}).out;
  ASSERT_NE(before, after);
  const std::string count_file = (dir() / "count").string();
  for (int error : {EIO, ENOSPC, EDQUOT}) {
    SCOPED_TRACE("errno " + std::to_string(error));
    RestoreTemplate();
    auto env = FaultEnv(0, count_file);
    env["DEZODI_FAULT_OPENS"] = "1";
    ASSERT_EQ(Run({"set", "1", "--scheme", "0", "--ac", "1 minute"}, env).code, 0);
    const long opens = std::stol(ReadWholeFile(count_file));
    ASSERT_GT(opens, 0) << "no log or shared-memory file was opened: is the shim preloaded?";
    int stored = 0, nothing = 0;
    for (long n = 1; n <= opens; ++n) {
      SCOPED_TRACE("fault at open " + std::to_string(n) + " of " + std::to_string(opens));
      RestoreTemplate();
      env = FaultEnv(n);
      env["DEZODI_FAULT_OPENS"] = "1";
      env["DEZODI_FAULT_ERRNO"] = std::to_string(error);
      CliResult r = Run({"set", "1", "--scheme", "0", "--ac", "1 minute"}, env);
      const std::string now = Run({"--json", "get", "1", "--scheme", "0", "--user"}).out;
      if (r.code == 0) {
        ++stored;
        EXPECT_EQ(now, after) << r;
      } else {
        ++nothing;
        EXPECT_EQ(r.code, 1) << r;
        EXPECT_EQ(now, before) << r;
      }
    }
    std::printf("[ sweep    ] set --ac, errno %d: %ld opens: %d stored, %d nothing stored\n", error,
                opens, stored, nothing);
    EXPECT_GT(nothing, 0) << "no fault reached the command";
  }
}

// A full disk with no hive open: the log and shared memory cannot be made.
// A reading command then fails (exit 1, the store named) or answers in
// full, never "no schemes"; a writer's scheme check is no usage error.
TEST_F(CliFaultTest, OnAFullDiskReadingCommandsFailOrAnswerInFullAndNoneIsAUsageError) {
  SmallDisk disk(dir() / "full");
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.why();
  auto RunSmall = [&](std::vector<std::string> args) { return RunOn(disk, std::move(args)); };
  ASSERT_EQ(RunSmall({"reg", "import", SamplePath("registry/os-power.reg")}).code, 0);
  const std::string listed = RunSmall({"--json", "schemes"}).out;
  disk.Fill();
  CliResult r = RunSmall({"--json", "schemes"});
  if (r.code == 0) {
    EXPECT_EQ(r.out, listed) << r;
  } else {
    EXPECT_EQ(r.code, 1) << r;
    EXPECT_NE(r.err.find("could not be read"), std::string::npos) << r;
  }
  r = RunSmall({"set", "1", "--scheme", "0", "300", "600"});
  EXPECT_EQ(r.code, 1) << r;
  EXPECT_EQ(r.err.find("is not known"), std::string::npos) << r;
}

// delete-stored answers from what it reads back, never from the export's
// constant 1: every fault point either removes every list (exit 0) or says
// they are still there or cannot be told (exit 1).
TEST_F(CliFaultTest, DeleteStoredSaysOnlyWhatItDidUnderEveryFault) {
  Reseed();
  for (const char* scheme : {"0", "1"})
    ASSERT_EQ(Run({"apply", "--scheme", scheme}).code, 0) << Run({"apply", "--scheme", scheme});
  SaveTemplate();
  const std::string count_file = (dir() / "count").string();
  auto ListsLeft = [&](HiveHolder& holder) {
    const std::string machine = holder.Dump(RegistryRoot::kLocalMachine);
    return machine.find("\"cmd\"=") != std::string::npos;
  };
  {
    HiveHolder holder(registry());
    ASSERT_TRUE(ListsLeft(holder));
    CliResult r = Run({"delete-stored"}, FaultEnv(0, count_file));
    ASSERT_EQ(r.code, 0) << r;
    ASSERT_FALSE(ListsLeft(holder));
  }
  const long operations = std::stol(ReadWholeFile(count_file));
  ASSERT_GT(operations, 0);
  int removed = 0, told = 0;
  for (long n = 1; n <= operations; ++n) {
    SCOPED_TRACE("fault at operation " + std::to_string(n) + " of " + std::to_string(operations));
    RestoreTemplate();
    HiveHolder holder(registry());
    CliResult r = Run({"delete-stored"}, FaultEnv(n));
    if (r.code == 0) {
      ++removed;
      EXPECT_FALSE(ListsLeft(holder)) << r;
      continue;
    }
    ++told;
    EXPECT_EQ(r.code, 1) << r;
    EXPECT_EQ(r.out.find("are removed"), std::string::npos) << r;
  }
  std::printf("[ sweep    ] delete-stored: %ld fault points: %d removed, %d said not\n", operations,
              removed, told);
  EXPECT_GT(told, 0);
}

}  // namespace
}  // namespace dezodi::testing
