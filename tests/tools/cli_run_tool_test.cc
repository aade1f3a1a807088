// RunTool: the tool run many times in one process, as the in-process tests
// and the settings page's server run it.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

// Built into the in-process suite only.
#ifdef DEZODI_TOOL_IN_PROCESS
namespace dezodi::testing {
namespace {

using nlohmann::json;

class RunToolTest : public CliTest {
 protected:
  // Straight through RunTool, without the fixture's fresh library state
  // between runs.
  cli::ToolRun Direct(std::vector<std::string> args) {
    args.insert(args.begin(), {"--registry", registry()});
    return cli::RunTool(args);
  }
};

TEST_F(RunToolTest, RunsAfterOneAnotherSeeWhatTheOthersStored) {
  setenv("LC_ALL", "C", 1);
  cli::ToolRun run = Direct({"set", "1", "15 minutes", "2 minutes", "--apply"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("15 minutes"), std::string::npos) << run.out;
  run = Direct({"--json", "get", "1"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(json::parse(run.out)["values"], json({900, 120}));
  // Nothing of one run's options stays for the next: text again, not JSON.
  run = Direct({"get", "1"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.rfind("{", 0), 0u) << run.out;
  // A usage error, then a run that succeeds.
  run = Direct({"get", "no-such-function"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("dezodi: "), std::string::npos) << run.err;
  run = Direct({"active-scheme"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST_F(RunToolTest, HelpAndVersionAreCapturedEachTime) {
  for (int i = 0; i < 2; ++i) {
    cli::ToolRun run = cli::RunTool({"--version"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, std::string("dezodi ") + DEZODI_PROJECT_VERSION + "\n");
    run = cli::RunTool({"schemes", "--help"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find("schemes"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(RunToolTest, TheRegistryVariableIsTheCallersAgain) {
  unsetenv("DEZODI_REGISTRY_DIR");
  ASSERT_EQ(Direct({"schemes"}).exit_code, 0);
  EXPECT_EQ(std::getenv("DEZODI_REGISTRY_DIR"), nullptr);
  setenv("DEZODI_REGISTRY_DIR", "/elsewhere", 1);
  ASSERT_EQ(Direct({"schemes"}).exit_code, 0);
  EXPECT_STREQ(std::getenv("DEZODI_REGISTRY_DIR"), "/elsewhere");
  unsetenv("DEZODI_REGISTRY_DIR");
}

// The library's process-wide state keeps the hives its first call opened:
// a run that stores over another registry would write into the first one,
// so it is refused before anything is stored, and reading runs, which go
// through the tool's own session, take any registry.
TEST_F(RunToolTest, AStoringRunOverAnotherRegistryIsRefusedAndReadingRunsTakeAny) {
  setenv("LC_ALL", "C", 1);
  const std::string other = (dir() / "other").string();
  std::filesystem::create_directories(other);
  for (const auto& file : std::filesystem::directory_iterator(registry()))
    std::filesystem::copy_file(file.path(), std::filesystem::path(other) / file.path().filename());
  auto get = [](const std::string& dir) {
    return cli::RunTool({"--registry", dir, "--json", "get", "1", "--scheme", "0", "--user"});
  };
  const std::string other_before = get(other).out;

  ASSERT_EQ(Direct({"set", "1", "--scheme", "0", "15 minutes", "NEVER"}).exit_code, 0);
  const std::string mine = get(registry()).out;
  struct Case {
    std::vector<std::string> command;
  };
  const Case refused[] = {{{"set", "1", "--scheme", "0", "2 minutes", "NEVER"}},
                          {{"commands", "--scheme", "0", "--store"}},
                          {{"apply", "--scheme", "0"}}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.command[0]);
    std::vector<std::string> args = {"--registry", other};
    args.insert(args.end(), c.command.begin(), c.command.end());
    cli::ToolRun run = cli::RunTool(args);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find("already stores in the registry in " + registry()), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("in the registry in " + other + " needs a process of its own"),
              std::string::npos)
        << run.err;
  }
  // Nothing reached either registry (the library would have stored the
  // other's values in the first one); reading each answers from it.
  EXPECT_EQ(get(registry()).out, mine);
  cli::ToolRun read = get(other);
  EXPECT_EQ(read.exit_code, 0) << read.err;
  EXPECT_EQ(read.out, other_before);
  EXPECT_NE(read.out, get(registry()).out);
  // The first registry still takes changes.
  EXPECT_EQ(Direct({"set", "1", "--scheme", "0", "2 minutes", "NEVER"}).exit_code, 0);
  // A library loaded anew stores where it is told.
  LibraryStateTestHelper::Reload();
  cli::RunToolTestHelper::LibraryReloaded();
  cli::ToolRun set =
      cli::RunTool({"--registry", other, "set", "1", "--scheme", "0", "5 minutes", "NEVER"});
  EXPECT_EQ(set.exit_code, 0) << set.err;
  EXPECT_NE(get(other).out, other_before);
}

// --data is the run's own: runs one after another each read theirs.
TEST_F(RunToolTest, EachRunReadsTheDataFilesItNames) {
  setenv("LC_ALL", "C", 1);
  std::vector<std::string> dirs;
  for (const char* name : {"Screen off after", "Display dark after"}) {
    const std::filesystem::path data = dir() / ("data-" + std::to_string(dirs.size()));
    std::filesystem::create_directories(data);
    for (const char* folder : {"data", "en-US"})
      std::filesystem::copy(SamplePath(folder), data / folder,
                            std::filesystem::copy_options::recursive);
    const std::filesystem::path strings = data / "en-US" / "ZELStrings.ini";
    WriteWholeFile(strings, Replace(ReadWholeFile(strings), "FunctionName1=Turn off display after",
                                    std::string("FunctionName1=") + name));
    dirs.push_back(data.string());
  }
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < dirs.size(); ++i) {
      SCOPED_TRACE(dirs[i]);
      cli::ToolRun run = Direct({"--data", dirs[i], "--json", "functions"});
      ASSERT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(json::parse(run.out)["functions"][0]["name"],
                i == 0 ? "Screen off after" : "Display dark after");
    }
    cli::ToolRun run = Direct({"--json", "functions"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(json::parse(run.out)["functions"][0]["name"], "Turn off display after");
  }
}

}  // namespace
}  // namespace dezodi::testing
#endif  // DEZODI_TOOL_IN_PROCESS
