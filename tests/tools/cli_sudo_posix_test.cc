// Under sudo every command acts for the one user who ran it (or the one
// --for-user names): reading shows their pending values, set stores in
// their own store as them, and nothing of root's per-user store is used
// unless asked for. Two users' hives, found through a test password
// database (nss_wrapper).
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs the tool as root with SUDO_USER set and checks whose store each command reads and writes.
// The fixture builds a passwd and a group file for two test users whose homes lie in the test
// directory, and the preloaded wrapper makes the tool's user lookups answer from them. One test
// follows values from a user's store to the machine-wide one; the other checks that refused or
// failed commands change neither. Runs with an empty environment map act as plain root and serve
// to read the machine-wide values.
constexpr const char* kWrapper = "/usr/lib/x86_64-linux-gnu/libnss_wrapper.so";

// Needs root and the wrapper library; without either, SetUp skips and the test bodies do not run.
class SudoTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user takes root";
    if (!fs::exists(kWrapper)) GTEST_SKIP() << "libnss-wrapper is not installed";
    // The sixth field of each line is the home directory. It points into the test directory, so
    // the users' hives end up there and not in real homes.
    WriteWholeFile(
        dir() / "passwd",
        "root:x:0:0:root:/root:/bin/sh\nalice:x:1001:1001::" + (dir() / "alice").string() +
            ":/bin/sh\nbob:x:1002:1002::" + (dir() / "bob").string() + ":/bin/sh\n");
    WriteWholeFile(dir() / "group", "root:x:0:\nalice:x:1001:\nbob:x:1002:\n");
    // The test directory must let the users reach their homes.
    fs::permissions(dir(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    for (const auto& [user, id] : {std::pair<const char*, int>{"alice", 1001}, {"bob", 1002}}) {
      fs::create_directories(dir() / user);
      // The directories are created by root, so they are handed over; otherwise a process acting
      // as the user could not write its store there.
      ASSERT_EQ(chown((dir() / user).c_str(), id, id), 0);
    }
  }

  // The environment of one run under sudo. The last entry is for builds with AddressSanitizer,
  // whose runtime stops at start when another preloaded library comes before it, unless this check
  // is turned off.
  std::map<std::string, std::string> Sudo(const std::string& user) {
    return {{"SUDO_USER", user},
            {"LD_PRELOAD", kWrapper},
            {"NSS_WRAPPER_PASSWD", (dir() / "passwd").string()},
            {"NSS_WRAPPER_GROUP", (dir() / "group").string()},
            {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  }

  std::string Hive(const std::string& user) {
    return ReadWholeFile(dir() / user / ".local/share/dezodi/user.hive");
  }

  // Every file below the user's home is theirs.
  void ExpectOwnedBy(const std::string& user, uid_t id) {
    for (const auto& entry : fs::recursive_directory_iterator(dir() / user)) {
      struct stat st;
      // lstat looks at a symbolic link itself, so a link is judged by its own owner and not by its
      // target's.
      ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, id) << entry.path();
    }
  }

  // Runs the command with --json, requires exit code 0 and returns "values". Output that is no
  // JSON object gives null, so the caller's comparison fails without an exception.
  json Values(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    std::vector<std::string> with = {"--json"};
    with.insert(with.end(), args.begin(), args.end());
    CliResult r = Run(with, env);
    EXPECT_EQ(r.code, 0) << r;
    const json doc = json::parse(r.out, nullptr, /*allow_exceptions=*/false);
    return doc.is_object() ? doc["values"] : json();
  }

  std::string RootsOwnStore() { return ReadWholeFile(fs::path(registry()) / "user.hive"); }
};

TEST_F(SudoTest, SetStoresForTheUserWhoRanSudoAndApplyMakesItMachineWide) {
  const auto alice = Sudo("alice");
  ASSERT_EQ(Run({"set", "1", "--scheme", "0", "5 minutes", "5 minutes"}).code, 0);  // root's own
  // Kept to show at the end of the sudo runs that none of them touched root's per-user store.
  const std::string roots = RootsOwnStore();

  CliResult set = Run({"set", "1", "--scheme", "0", "15 minutes", "2 minutes"}, alice);
  ASSERT_EQ(set.code, 0) << set;
  EXPECT_NE(set.out.find("stored for alice"), std::string::npos) << set;
  // 15 minutes and 2 minutes come back in seconds, as 900 and 120; --user asks for the user's
  // stored values.
  EXPECT_EQ(Values({"get", "1", "--scheme", "0", "--user"}, alice), json({900, 120}));
  ExpectOwnedBy("alice", 1001);

  // The sequence: another set, then apply, all under sudo.
  ASSERT_EQ(Run({"set", "5", "--scheme", "0", "Never", "Never"}, alice).code, 0);
  ASSERT_EQ(Run({"apply", "--scheme", "0"}, alice).code, 0);
  // "Never" is stored as 0. These two reads run without sudo, so they show that apply made both of
  // alice's settings machine-wide, including the one from the earlier set.
  EXPECT_EQ(Values({"get", "5", "--scheme", "0"}, {}), json({0, 0}));
  EXPECT_EQ(Values({"get", "1", "--scheme", "0"}, {}), json({900, 120}));

  // set --apply in one step: their store and machine-wide.
  CliResult both = Run({"set", "1", "--scheme", "0", "Never", "Never", "--apply"}, alice);
  ASSERT_EQ(both.code, 0) << both;
  EXPECT_EQ(Values({"get", "1", "--scheme", "0", "--user"}, alice), json({0, 0}));
  EXPECT_EQ(Values({"get", "1", "--scheme", "0"}, {}), json({0, 0}));
  ExpectOwnedBy("alice", 1001);
  // No store was made for the user who had no part in the runs so far.
  EXPECT_FALSE(fs::exists(dir() / "bob" / ".local"));
  EXPECT_EQ(RootsOwnStore(), roots);

  // --for-user names another; root's own store only when asked.
  ASSERT_EQ(
      Run({"--for-user", "bob", "set", "1", "--scheme", "0", "1 minute", "1 minute"}, Sudo(""))
          .code,
      0);
  EXPECT_EQ(Values({"--for-user", "bob", "get", "1", "--scheme", "0", "--user"}, Sudo("")),
            json({60, 60}));
  ExpectOwnedBy("bob", 1002);
  // The 5 minutes root set at the start are still there as 300, and --for-user wins over
  // SUDO_USER.
  EXPECT_EQ(Values({"--for-user", "root", "get", "1", "--scheme", "0", "--user"}, alice),
            json({300, 300}));
}

TEST_F(SudoTest, WhatCannotBeStoredForTheUserIsRefusedBeforeAnythingIsStored) {
  const auto alice = Sudo("alice");
  ASSERT_EQ(Run({"set", "1", "--scheme", "0", "15 minutes", "2 minutes"}, alice).code, 0);
  const std::string file = (dir() / "scheme.json").string();
  ASSERT_EQ(Run({"export-scheme", "0", "-o", file}).code, 0);
  // Taken after the permitted set and export, so that any later change must come from a command
  // that should have been refused.
  const std::string before = Snapshot();
  const std::string hive = Hive("alice");
  const std::vector<std::vector<std::string>> refused = {
      {"reset", "1", "--scheme", "0"},          {"import-scheme", file},
      {"create-commands", "--scheme", "0"},     {"update-machine", "--scheme", "0"},
      {"commands", "--scheme", "0", "--store"},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(args[0]);
    CliResult r = Run(args, alice);
    EXPECT_EQ(r.code, 2) << r;
    EXPECT_NE(r.err.find("as alice"), std::string::npos) << r;
  }
  auto read_only = alice;
  read_only["DEZODI_MACHINE_HIVE_READONLY"] = "1";
  // Set with --apply has two stores to write. With the machine hive read-only it fails with 1, not
  // the usage code 2, and alice's hive must stay as it was: one half is not stored without the
  // other.
  CliResult r = Run({"set", "1", "--scheme", "0", "Never", "Never", "--apply"}, read_only);
  EXPECT_EQ(r.code, 1) << r;
  EXPECT_EQ(before, Snapshot());
  EXPECT_EQ(hive, Hive("alice"));
  // The reset refused for alice goes through once root's own store is named.
  EXPECT_EQ(Run({"--for-user", "root", "reset", "1", "--scheme", "0"}, alice).code, 0);
}

}  // namespace
}  // namespace dezodi::testing
