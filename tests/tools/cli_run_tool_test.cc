// RunTool: the tool run many times in one process, as the in-process tests
// and the settings page's server run it.
#include <cstdlib>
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

}  // namespace
}  // namespace dezodi::testing
#endif  // DEZODI_TOOL_IN_PROCESS
