// The cases that need the POSIX hives: a store that refuses writes, the
// registry directory, the user's language from the environment, root
// applying another user's values, the library moved away from its data.
// Under Wine they are skipped, each with the reason.
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

// Drives the tool against stores, environments and library directories that the tests arrange, and
// compares its messages, JSON and stored values. Where a run must store nothing, the stores are
// captured before it and compared afterwards. SudoApplyTest gives each test user a home and a
// password entry, and SetAs has to run before an apply that should find that user's values.
// DataFilesTest copies the library, and the environment LibraryIn returns must be passed to each
// run meant to load the copy.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& a : args) text += a + " ";
  return text;
}

TEST_F(CliTest, AStoreThatRefusesWritesFailsEveryWriterFirst) {
  if (kOnWindows)
    GTEST_SKIP() << "a read-only machine store needs the POSIX hives "
                    "(DEZODI_MACHINE_HIVE_READONLY); Wine runs as an administrator";
  const std::map<std::string, std::string> read_only = {{"DEZODI_MACHINE_HIVE_READONLY", "1"}};
  // This runs without the read-only variable, so there is a stored choice for the writers to work
  // on.
  ASSERT_EQ(Run({"set", "1", "Never", "Never"}).code, 0);
  const std::vector<std::vector<std::string>> kWriters = {
      {"apply"},           {"set", "1", "--ac", "Never", "--apply"},
      {"update-machine"},  {"delete-stored"},
      {"set-active", "1"},
  };
  // The snapshot holds the bytes of both hive files, so a writer that changed the per-user hive
  // before failing on the machine-wide one would be noticed.
  const std::string before = Snapshot();
  for (const auto& args : kWriters) {
    SCOPED_TRACE(Joined(args));
    CliResult r = Run(args, read_only);
    EXPECT_EQ(r.code, 1) << r;
    EXPECT_NE(r.err.find("the machine-wide store refuses writes (" + registry() + "/machine.hive"),
              std::string::npos)
        << r;
    EXPECT_EQ(before, Snapshot());
  }
}

TEST_F(CliTest, TheRegistryDirectoryIsMadeOnlyWhenAsked) {
  if (kOnWindows)
    GTEST_SKIP() << "--registry names the POSIX hives' directory; Windows has one system registry";
  const std::string typo = (dir() / "registyr").string();
  // The last argument, false, leaves out the fixture's own --registry, so the misspelt directory
  // is the only one named.
  CliResult r = Run({"--registry", typo, "schemes"}, {}, false);
  EXPECT_EQ(r.code, 2) << r;
  EXPECT_NE(r.err.find("names no directory; create it with --init"), std::string::npos) << r;
  EXPECT_FALSE(std::filesystem::exists(typo));
  // RunJson would add the fixture's --registry, so the output is parsed here directly. The exit
  // status is also part of the JSON document.
  json doc = json::parse(Run({"--registry", typo, "--json", "schemes"}, {}, false).out);
  EXPECT_EQ(doc["exit"], 2);

  r = Run({"--registry", typo, "--init", "reg", "import", SamplePath("registry/os-power.reg")}, {},
          false);
  EXPECT_EQ(r.code, 0) << r;
  EXPECT_TRUE(std::filesystem::is_directory(typo));
}

TEST_F(CliTest, WithoutTheOperatingSystemsDataTheMessagesSayWhatToImport) {
  if (kOnWindows) GTEST_SKIP() << "an empty registry of its own needs --registry (POSIX hives)";
  // The directory exists but holds no hives, so the tool gets past the check for a missing
  // directory and reports the missing data instead.
  std::filesystem::create_directories(dir() / "empty");
  const std::string empty = (dir() / "empty").string();
  CliResult r = Run({"--registry", empty, "commands"}, {}, false);
  EXPECT_EQ(r.code, 1) << r;
  EXPECT_NE(r.err.find("no active scheme"), std::string::npos) << r;
  EXPECT_NE(r.err.find(empty + "/machine.hive"), std::string::npos) << r;
  EXPECT_NE(r.err.find("reg import"), std::string::npos) << r;
  // Listing the schemes of an empty store gives an empty array and a warning, where commands above
  // reports an error.
  json doc = json::parse(Run({"--registry", empty, "--json", "schemes"}, {}, false).out);
  EXPECT_EQ(doc["schemes"], json::array());
  EXPECT_EQ(doc["warnings"].size(), 1u);
}

TEST_F(CliTest, TheUsersLanguageChoosesTheStringsFile) {
  if (kOnWindows) GTEST_SKIP() << "the language comes from LC_ALL/LANG on POSIX only";
  json doc = RunJson({"show", "3", "--scheme", "0"}, 0, {{"LC_ALL", "de_DE.UTF-8"}});
  EXPECT_EQ(doc["function"]["name"], "K\xC3\xBChlungsrichtlinie");  // code page 1252 file
  // The fixture sets LC_ALL=C for each child, which would win over LANG. The empty LC_ALL replaces
  // it, so LANG decides.
  doc = RunJson({"show", "3", "--scheme", "0"}, 0, {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}});
  EXPECT_EQ(doc["function"]["name"],
            "\xE3\x82\xB7\xE3\x82\xB9\xE3\x83\x86\xE3\x83\xA0\xE5\x86"
            "\xB7\xE5\x8D\xB4\xE3\x83\x9D\xE3\x83\xAA\xE3\x82\xB7\xE3"
            "\x83\xBC");  // UTF-16 file
  doc = RunJson({"show", "3", "--scheme", "0"}, 0, {{"LC_ALL", ""}, {"LANG", "fr_FR.UTF-8"}});
  EXPECT_EQ(doc["function"]["name"], "System cooling policy");  // the en-US fallback

  // The sample data gives the operating system's scheme names in each
  // language, so the defaults do not depend on the user's language.
  for (const char* locale : {"de_DE.UTF-8", "ja_JP.UTF-8"}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(RunJson({"defaults", "1", "--scheme", "1"}, 0, {{"LC_ALL", locale}})["values"],
              json({300, 120}));
    EXPECT_EQ(RunJson({"defaults", "2", "--scheme", "3"}, 0, {{"LC_ALL", locale}})["values"],
              json({80, 60}));
  }
}

// Two users with values of their own in their own hives, found through the
// password database (a test one, through nss_wrapper); root's own pending
// values must not be the ones copied.
class SudoApplyTest : public CliTest {
 protected:
  // The base class goes first because it clears dir() and seeds the registry. A skip in SetUp also
  // keeps the test body from running.
  void SetUp() override {
    CliTest::SetUp();
    if (kOnWindows) GTEST_SKIP() << "two users' hives and sudo exist on POSIX only";
    if (!std::filesystem::exists(kWrapper)) GTEST_SKIP() << "libnss-wrapper is not installed";
    for (const char* user : {"alice", "bob"}) std::filesystem::create_directories(dir() / user);
    // Both homes lie inside dir(), so looking a user up leads to hives that belong to this test
    // and are removed with it.
    WriteWholeFile(dir() / "passwd",
                   "root:x:0:0:root:/root:/bin/sh\n"
                   "alice:x:1001:1001::" +
                       (dir() / "alice").string() +
                       ":/bin/sh\n"
                       "bob:x:1002:1002::" +
                       (dir() / "bob").string() + ":/bin/sh\n");
    WriteWholeFile(dir() / "group", "root:x:0:\nalice:x:1001:\nbob:x:1002:\n");
  }

  // The fixture drops inherited SUDO_ variables, so SUDO_USER comes from here alone; an empty name
  // is for runs that choose the user with --for-user. The ASAN option turns off the link order
  // check, which would otherwise stop a sanitizer build when another library is preloaded ahead of
  // its runtime.
  std::map<std::string, std::string> SudoEnv(const std::string& user) {
    return {{"SUDO_USER", user},
            {"LD_PRELOAD", kWrapper},
            {"NSS_WRAPPER_PASSWD", (dir() / "passwd").string()},
            {"NSS_WRAPPER_GROUP", (dir() / "group").string()},
            {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  }

  // The user stores values as they would: their hive lies in their home.
  void SetAs(const std::string& user, const std::vector<std::string>& set_args) {
    // This must stay the same path as in UserHive. Passing it with false to Run keeps the values
    // out of the fixture's registry, which plays the part of root's own.
    std::vector<std::string> args = {"--registry", (dir() / user / ".local/share/dezodi").string(),
                                     "--init", "set", "--force"};
    args.insert(args.end(), set_args.begin(), set_args.end());
    CliResult r = Run(args, {}, false);
    ASSERT_EQ(r.code, 0) << r;
  }

  // A hive that does not exist reads as an empty string, so call this after SetAs.
  std::string UserHive(const std::string& user) {
    return ReadWholeFile(dir() / user / ".local/share/dezodi/user.hive");
  }

  // The path is fixed to one system layout; where the library is not at this place, SetUp skips
  // the suite.
  static constexpr const char* kWrapper = "/usr/lib/x86_64-linux-gnu/libnss_wrapper.so";
};

// On a const document operator[] neither adds nor checks anything, so commands must be present and
// longer than index.
json Record(const json& doc, size_t index) { return doc["commands"][index]; }

TEST_F(SudoApplyTest, RootAppliesTheInvokingUsersValues) {
  // The three users' values differ so that the result shows whose were applied: alice 900 and 120
  // seconds, bob 0 and 0 for Never, root 300 and 300.
  SetAs("alice", {"1", "--scheme", "0", "15 minutes", "2 minutes"});
  SetAs("bob", {"1", "--scheme", "0", "Never", "Never"});
  ASSERT_EQ(Run({"set", "1", "5 minutes", "5 minutes"}).code, 0);  // root's own
  const std::string alice_hive = UserHive("alice");

  json doc = RunJson({"apply"}, 0, SudoEnv("alice"));
  EXPECT_EQ(doc["user"], "alice");
  EXPECT_EQ(Record(doc, 0)["param0"], 900);
  EXPECT_EQ(Record(doc, 1)["param0"], 120);
  // This separate run has no sudo environment, so it shows that alice's values were really stored
  // in the test's registry and not only reported.
  EXPECT_EQ(RunJson({"get", "1"})["values"], json({900, 120}));
  EXPECT_EQ(alice_hive, UserHive("alice"));  // only read

  // SUDO_USER is empty here, so --for-user alone selects bob.
  doc = RunJson({"apply", "--for-user", "bob"}, 0, SudoEnv(""));
  EXPECT_EQ(Record(doc, 0)["param0"], 0);
  EXPECT_EQ(RunJson({"get", "1"})["values"], json({0, 0}));

  // Without sudo the current user's values are applied.
  EXPECT_EQ(Record(RunJson({"apply"}), 0)["param0"], 300);
}

TEST_F(SudoApplyTest, ItSaysWhatIsMissing) {
  // At this point bob has a password entry and a home but no hive, so the missing store is what
  // gets reported.
  CliResult r = Run({"apply"}, SudoEnv("bob"));
  EXPECT_EQ(r.code, 1) << r;
  EXPECT_NE(r.err.find("nothing stored for bob: no per-user store at " + (dir() / "bob").string()),
            std::string::npos)
      << r;
  // With a hive in place the run gets past that message and reaches the write to the machine-wide
  // store.
  SetAs("bob", {"1", "--scheme", "0", "Never", "Never"});
  auto env = SudoEnv("bob");
  env["DEZODI_MACHINE_HIVE_READONLY"] = "1";
  r = Run({"apply"}, env);
  EXPECT_EQ(r.code, 1) << r;
  EXPECT_NE(r.err.find("the machine-wide store refuses writes"), std::string::npos) << r;
  // The password file has no carol. An unknown user gives status 2, unlike the status 1 of a known
  // user with nothing stored.
  r = Run({"apply", "--for-user", "carol"}, SudoEnv(""));
  EXPECT_EQ(r.code, 2) << r;
}

#ifdef DEZODI_IO_FAULT_SHIM
// Every write, sync or truncate of a hive file that applying for another
// user makes fails once: the run stores the copy whole, or fails saying
// nothing was stored with the machine-wide store as it was; the user's own
// hive is only read.
TEST_F(SudoApplyTest, AFailedWriteOfTheCopyStoresNothing) {
  SetAs("alice", {"1", "--scheme", "0", "15 minutes", "2 minutes"});
  auto Machine = [&] { return Run({"reg", "export", "HKEY_LOCAL_MACHINE"}).out; };
  const std::string before = Machine();
  const std::string alice_hive = UserHive("alice");
  const std::filesystem::path saved = dir() / "saved-registry";
  // Taken before the first apply, so that each round can start from the same state.
  std::filesystem::copy(registry(), saved);
  // The directory is removed first because copy, without an overwrite option, fails on files that
  // already exist.
  auto Restore = [&] {
    std::filesystem::remove_all(registry());
    std::filesystem::copy(saved, registry());
  };

  auto env = SudoEnv("alice");
  // This replaces the value from SudoEnv, so the wrapper has to be named again beside the shim.
  env["LD_PRELOAD"] = std::string(kWrapper) + ":" + DEZODI_IO_FAULT_SHIM;
  const std::string count_file = (dir() / "count").string();
  env["DEZODI_FAULT_COUNT_FILE"] = count_file;
  // A run without a fault supplies both references for the loop: the number of operations to go
  // through and the machine-wide store after a complete apply.
  CliResult r = Run({"apply"}, env);
  ASSERT_EQ(r.code, 0) << r;
  const std::string after = Machine();
  // If the two states were equal, the loop could not tell a stored copy from an untouched store.
  ASSERT_NE(before, after) << "apply changes nothing";
  const long operations = std::stol(ReadWholeFile(count_file));
  ASSERT_GT(operations, 0) << "no write reached a hive file: is the shim preloaded?";
  env.erase("DEZODI_FAULT_COUNT_FILE");

  int failed = 0;
  // One run for each counted operation: with a count of 5, the fault falls on operation 1, then 2,
  // up to 5.
  for (long n = 1; n <= operations; ++n) {
    SCOPED_TRACE("fault at operation " + std::to_string(n) + " of " + std::to_string(operations));
    Restore();
    env["DEZODI_FAULT_AT"] = std::to_string(n);
    r = Run({"apply"}, env);
    EXPECT_EQ(alice_hive, UserHive("alice"));
    // A run may get over the fault and still succeed, but then the store must equal that of the
    // run without faults, with no part missing.
    if (r.code == 0) {
      EXPECT_EQ(Machine(), after) << r;
      continue;
    }
    ++failed;
    // Any other status, such as that of a crash, ends the test here.
    ASSERT_EQ(r.code, 1) << r;
    EXPECT_NE(r.err.find("nothing was stored"), std::string::npos) << r;
    EXPECT_EQ(Machine(), before) << r;
  }
  // Guards against a pass in which no fault had any effect and the failure checks above were not
  // reached.
  EXPECT_GT(failed, 0) << "no fault made apply fail";
}
#endif

}  // namespace
}  // namespace dezodi::testing

namespace dezodi::testing {
namespace {

// The library copied to a directory of its own under the name the tool
// asks for (the tool loads it through LD_LIBRARY_PATH), with or without
// data beside it.
class DataFilesTest : public CliTest {
 protected:
  // Without DEZODI_LIBRARY_SONAME nothing is copied and only the environment is returned.
  // Overwriting lets a test call this twice for the same directory.
  std::map<std::string, std::string> LibraryIn(const std::filesystem::path& lib) {
#ifdef DEZODI_LIBRARY_SONAME
    std::filesystem::create_directories(lib);
    std::filesystem::copy_file(std::string(DEZODI_LIBRARY_FILE), lib / DEZODI_LIBRARY_SONAME,
                               std::filesystem::copy_options::overwrite_existing);
#endif
    return {{"LD_LIBRARY_PATH", lib.string()}};
  }
};

TEST_F(DataFilesTest, MissingDataIsAWarningThatNamesTheFilesAndStoresNothing) {
  if (kOnWindows)
    GTEST_SKIP() << "the library is moved away from its data through LD_LIBRARY_PATH (POSIX)";
  const std::filesystem::path lib = dir() / "lib";
  auto env = LibraryIn(lib);
  // Both snapshots run without env, so they use the library in its usual place and differ only if
  // a run between them stored something.
  const std::string before = Snapshot();
  // The listing fails; the records are an empty list, with a warning.
  json doc = RunJson({"functions"}, 1, env);
  ASSERT_EQ(doc["errors"].size(), 1u) << doc.dump();
  EXPECT_NE(
      doc["errors"][0].get<std::string>().find("cannot read " + lib.string() + "/data/data.ini"),
      std::string::npos)
      << doc.dump();
  // Unlike functions, commands still succeeds without data: status 0, a count of 0 and a warning.
  doc = RunJson({"commands"}, 0, env);
  EXPECT_EQ(doc["count"], 0);
  ASSERT_EQ(doc["warnings"].size(), 1u) << doc.dump();
  const std::string warning = doc["warnings"][0];
  EXPECT_NE(warning.find("no functions are loaded"), std::string::npos) << warning;
  EXPECT_NE(warning.find("the data directory " + lib.string() + ": cannot read"), std::string::npos)
      << warning;
  EXPECT_EQ(before, Snapshot());
}

TEST_F(DataFilesTest, AListTheLibraryCannotReadBackIsAWarning) {
  if (kOnWindows)
    GTEST_SKIP() << "the library is moved beside other data through LD_LIBRARY_PATH (POSIX)";
  const std::filesystem::path lib = dir() / "lib";
  auto env = LibraryIn(lib);
  // LibraryIn must have created lib by now, since copy makes only the last directory of the target
  // path.
  std::filesystem::copy(SamplePath("en-US"), lib / "en-US");
  std::filesystem::create_directories(lib / "data");
  std::string data = ReadWholeFile(SamplePath("data/data.ini"));
  const std::string two = "[Command1]\nCount=2\n";
  // A sample without this exact text would make replace throw, so the test stops here with a plain
  // failure instead.
  ASSERT_NE(data.find(two), std::string::npos);
  data.replace(data.find(two), two.size(), "[Command1]\nCount=100\n");
  WriteWholeFile(lib / "data" / "data.ini", data);
  json doc = RunJson({"commands"}, 0, env);
  // Raising this Count from 2 to 100 brings the list to 116 records, 3 more than the 113 that can
  // be read back. The full list is still returned with status 0, and only the warning tells of the
  // limit.
  EXPECT_EQ(doc["count"], 116);
  ASSERT_EQ(doc["warnings"].size(), 1u) << doc.dump();
  EXPECT_NE(doc["warnings"][0].get<std::string>().find("the library reads at most 113 back"),
            std::string::npos);
}

}  // namespace
}  // namespace dezodi::testing
