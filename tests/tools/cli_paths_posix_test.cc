// Where the hives lie when others control the path: root with a user's
// HOME, directories and files another user can write or has planted, a log
// left without its hive, relative locations. The other user is nobody,
// acting through setpriv; the cases that need root are skipped without it.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

namespace fs = std::filesystem;

// Importing this needs the user's hive, and importing the next one needs the machine's. A case
// picks the hive it tests by the file it names.
const char kUserFile[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\PathTest]\r\n\"v\"=dword:00000001\r\n";
const char kMachineFile[] =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\PathTest]\r\n\"v\"=dword:00000001\r\n";

// Zero ids are root's, so Become() gives up no rights until SetUp has filled them in.
struct OtherUser {
  uid_t uid = 0;
  gid_t gid = 0;
  // setpriv's arguments that become this user with no other groups.
  std::vector<std::string> Become() const {
    // One argument per element, as exec needs them. The "--" ends setpriv's options, so that the
    // command after it is not read as one.
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
            "--clear-groups", "--"};
  }
};

// SetUp leaves the ids of nobody in other_ and two files to import in dir(). If root, nobody or
// setpriv is missing, the skip in SetUp keeps the test body from running.
class CliPathTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    passwd* nobody = getpwnam("nobody");
    if (!nobody || access("/usr/bin/setpriv", X_OK) != 0)
      GTEST_SKIP() << "needs the user nobody and setpriv";
    // getpwnam returns storage that a later call may overwrite, so the ids are copied out.
    other_.uid = nobody->pw_uid;
    other_.gid = nobody->pw_gid;
    WriteWholeFile(dir() / "user.reg", kUserFile);
    WriteWholeFile(dir() / "machine.reg", kMachineFile);
  }

  // Runs a shell command as the other user; false when it failed.
  bool AsOther(const std::string& command) {
    // The command is put between single quotes for the shell, so it must contain none itself. The
    // words from Become() hold no spaces, so joining them with spaces keeps them apart.
    std::string line;
    for (const auto& arg : other_.Become()) line += arg + " ";
    return std::system((line + "sh -c '" + command + "'").c_str()) == 0;
  }

  // A directory the other user owns.
  void OwnedByOther(const fs::path& path) {
    // Just the last directory changes owner; parents made on the way stay root's.
    fs::create_directories(path);
    ASSERT_EQ(0, chown(path.c_str(), other_.uid, other_.gid));
  }

  OtherUser other_;
};

// One row of the table: prepare builds the files, the import runs, then code, message and verify
// are checked in that order.
struct PathCase {
  const char* label;
  // Makes the case's files in `place` (a fresh directory of root's, 0755).
  std::function<void(const fs::path& place)> prepare;
  // The registry directory (DEZODI_REGISTRY_DIR) in `place`, or "" to find
  // the user's hive from HOME=place/home.
  const char* registry;
  bool as_other;
  const char* reg_file;
  int code;
  const char* message;  // expected on standard error
  // May be null where the code and the message say enough.
  std::function<void(const fs::path& place)> verify;
};

TEST_F(CliPathTest, HivePathsOthersControlAreRefusedAndNothingIsMadeThere) {
  const uid_t other = other_.uid;
  const gid_t other_group = other_.gid;
  // The link dangles, as the test makes no target. If target exists afterwards, the tool has
  // written through the link.
  auto plant_link = [](const char* name) {
    return [name](const fs::path& place) {
      fs::create_directories(place / "reg");
      fs::create_symlink(place / "target", place / "reg" / name);
    };
  };
  auto no_target = [](const fs::path& place) {
    // symlink_status looks at the name itself, so even a dangling link at target would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(place / "target")));
  };
  // Returns a closure that holds mode and group by value, because it runs later, in the loop.
  // chmod sets the exact mode, which create_directories would leave to the umask.
  auto registry_dir = [](mode_t mode, gid_t group) {
    return [mode, group](const fs::path& place) {
      fs::create_directories(place / "reg");
      ASSERT_EQ(0, chown((place / "reg").c_str(), 0, group));
      ASSERT_EQ(0, chmod((place / "reg").c_str(), mode));
    };
  };
  // The two rows with mode 0775 differ in the group alone: root's own group is accepted, the group
  // of nobody is refused.
  const std::vector<PathCase> cases = {
      {"root with a user's HOME makes no directory in it",
       [&](const fs::path& place) { OwnedByOther(place / "home"); }, "", false, "user.reg", 1,
       "belongs to user nobody",
       [](const fs::path& place) { EXPECT_FALSE(fs::exists(place / "home" / ".local")); }},
      {"root with a user's HOME where the user planted a link at the hive",
       [&](const fs::path& place) {
         OwnedByOther(place / "home");
         // Run as nobody, so that the directories and the link belong to that user and not to
         // root.
         ASSERT_TRUE(AsOther("mkdir -p " + (place / "home/.local/share/dezodi").string() +
                             " && ln -s " + (place / "target").string() + " " +
                             (place / "home/.local/share/dezodi/user.hive").string()));
       },
       "", false, "user.reg", 1, "belongs to user nobody", no_target},
      {"a link at the hive", plant_link("user.hive"), "reg", false, "user.reg", 1,
       "user.hive is a symbolic link", no_target},
      {"a link at the shared-memory file", plant_link("user.hive-shm"), "reg", false, "user.reg", 1,
       "user.hive-shm is a symbolic link", no_target},
      {"a directory every user may write, with a log a user planted",
       [&](const fs::path& place) {
         // World-writable with the sticky bit, as /tmp is: nobody can add a file here, and so can
         // put a log in place before the hive exists.
         registry_dir(01777, 0)(place);
         ASSERT_TRUE(AsOther("printf planted > " + (place / "reg/machine.hive-wal").string()));
       },
       "reg", false, "machine.reg", 1, "every user may write it",
       [](const fs::path& place) {
         // The refusal must come before a hive is made, and must leave the planted log as it was.
         EXPECT_FALSE(fs::exists(place / "reg/machine.hive"));
         EXPECT_EQ(ReadWholeFile(place / "reg/machine.hive-wal"), "planted");
       }},
      {"a directory another group may write", registry_dir(0775, other_group), "reg", false,
       "machine.reg", 1, "may write it", nullptr},
      {"a directory its owner's own group may write", registry_dir(0775, 0), "reg", false,
       "machine.reg", 0, "", nullptr},
      {"a hive file of another user",
       [&](const fs::path& place) {
         fs::create_directories(place / "reg");
         WriteWholeFile(place / "reg/user.hive", "");
         ASSERT_EQ(0, chown((place / "reg/user.hive").c_str(), other, other_group));
       },
       "reg", false, "user.reg", 1, "user.hive (mode 0644) may be changed by others", nullptr},
      {"a log left without its hive is moved aside",
       [](const fs::path& place) {
         fs::create_directories(place / "reg");
         WriteWholeFile(place / "reg/user.hive-wal", "stale");
       },
       "reg", false, "user.reg", 0, "moved aside to",
       [](const fs::path& place) {
         // The old log keeps its content under the new name, and a new hive stands without it.
         EXPECT_EQ(ReadWholeFile(place / "reg/user.hive-wal.stale"), "stale");
         EXPECT_TRUE(fs::exists(place / "reg/user.hive"));
       }},
      {"the user in their own home", [&](const fs::path& place) { OwnedByOther(place / "home"); },
       "", true, "user.reg", 0, "",
       [other](const fs::path& place) {
         struct stat st;
         ASSERT_EQ(0, stat((place / "home/.local/share/dezodi/user.hive").c_str(), &st));
         EXPECT_EQ(st.st_uid, other);
         // The directory the tool made for itself must be closed to group and others.
         ASSERT_EQ(0, stat((place / "home/.local/share/dezodi").c_str(), &st));
         EXPECT_EQ(st.st_mode & 0777, 0700u);
       }},
  };
  int n = 0;
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases get case1, case2 and so on, so files from one cannot change the outcome of the
    // next.
    const fs::path place = dir() / ("case" + std::to_string(++n));
    fs::create_directories(place);
    c.prepare(place);
    std::map<std::string, std::string> env;
    if (*c.registry) {
      env["DEZODI_REGISTRY_DIR"] = (place / c.registry).string();
    } else {
      // The machine hive is then the system's: never written here.
      env["DEZODI_MACHINE_HIVE_READONLY"] = "1";
      env["HOME"] = (place / "home").string();
    }
    CliRunOptions options;
    options.seconds = 60;
    if (c.as_other) options.wrapper = other_.Become();
    CliResult r = RunWith({"reg", "import", (dir() / c.reg_file).string()}, options, env, false);
    EXPECT_EQ(r.code, c.code) << r;
    // find("") returns 0, so a row with an empty message passes here whatever was printed, and
    // rests on its code and verify.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r;
    if (c.verify) c.verify(place);
  }
}

// Built on CliTest and not on CliPathTest, so it runs without root.
TEST_F(CliTest, RelativeOrEmptyRegistryLocationsAreUsageErrors) {
  WriteWholeFile(dir() / "user.reg", kUserFile);
  const std::string file = (dir() / "user.reg").string();
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    const char* message;
  };
  // The XDG_DATA_HOME and HOME rows give no registry directory, so they also mark the machine hive
  // read-only.
  const Case cases[] = {
      {{{"DEZODI_REGISTRY_DIR", "dezodi-relative-registry"}},
       {},
       "DEZODI_REGISTRY_DIR is the relative path"},
      {{{"DEZODI_REGISTRY_DIR", ""}}, {}, "DEZODI_REGISTRY_DIR is set but empty"},
      {{{"XDG_DATA_HOME", "dezodi-relative-data"}, {"DEZODI_MACHINE_HIVE_READONLY", "1"}},
       {},
       "XDG_DATA_HOME is the relative path"},
      {{{"HOME", "home"}, {"DEZODI_MACHINE_HIVE_READONLY", "1"}}, {}, "HOME is the relative path"},
      {{}, {"--registry", ""}, "--registry needs a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = c.args;
    // The row's own options go first, so that --registry stands before the command.
    args.insert(args.end(), {"reg", "import", file});
    CliResult r = RunWith(args, {}, c.env, false);
    // 2, where the refused paths in the test above give 1: here the setting itself is malformed.
    EXPECT_EQ(r.code, 2) << r;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r;
  }
  // Nothing made where the relative paths would have led.
  EXPECT_FALSE(fs::exists("dezodi-relative-registry"));
  EXPECT_FALSE(fs::exists("dezodi-relative-data"));
}

}  // namespace
}  // namespace dezodi::testing
