// The dezodi program and the settings page's helper as processes: only the
// helper loads the HTTP server's libraries, and the program without its
// helper says what to do instead of serving nothing.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

namespace fs = std::filesystem;

class UiHelperTest : public CliTest {
 protected:
  // The libraries the loader maps for `program`, as ldd shows them.
  std::string LoadedLibraries(const std::string& program) {
    CliResult r = Exec({program, "--version"}, {{"LD_TRACE_LOADED_OBJECTS", "1"}});
    EXPECT_EQ(r.code, 0) << r;
    return r.out;
  }

  // The program copied where no helper lies beside it or at its installed
  // place; the copy finds the library by its build-tree RUNPATH.
  std::string LoneProgram() {
    const fs::path bin = dir() / "lone" / "bin";
    fs::create_directories(bin);
    fs::copy_file(DEZODI_CLI, bin / "dezodi", fs::copy_options::overwrite_existing);
    return (bin / "dezodi").string();
  }
};

TEST_F(UiHelperTest, OnlyTheHelperLoadsTheServersLibraries) {
  struct Case {
    std::string program;
    bool has_server;
  };
  // The program's copy: the program itself would run inside this test.
  const std::vector<Case> cases = {{LoneProgram(), false}, {DEZODI_UI_HELPER, true}};
  for (const Case& c : cases) {
    const std::string libraries = LoadedLibraries(c.program);
    // The library itself is there either way: the listing is a real one.
    EXPECT_NE(libraries.find("libdezodi.so"), std::string::npos) << libraries;
    for (const char* name : {"libcpp-httplib", "libssl", "libcrypto"}) {
      EXPECT_EQ(libraries.find(name) != std::string::npos, c.has_server)
          << c.program << " " << name << "\n"
          << libraries;
    }
  }
}

TEST_F(UiHelperTest, WithoutItsHelperUiSaysWhatToDo) {
  const std::string program = LoneProgram();
  // A dezodi-ui on the PATH is not the one this program installs.
  const fs::path on_path = dir() / "on-path";
  fs::create_directories(on_path);
  fs::create_symlink(DEZODI_UI_HELPER, on_path / "dezodi-ui");
  const std::map<std::string, std::string> env = {{"PATH", on_path.string() + ":/usr/bin:/bin"}};

  CliResult text = Exec({program, "--registry", registry(), "ui", "--no-open"}, env);
  EXPECT_EQ(text.code, 1) << text;
  EXPECT_NE(text.err.find("the settings page's program is missing"), std::string::npos) << text;
  EXPECT_NE(text.err.find("reinstall the dezodi package"), std::string::npos) << text;
  EXPECT_EQ(text.out.find("Settings page:"), std::string::npos) << text;

  CliResult json = Exec({program, "--json", "--registry", registry(), "ui", "--no-open"}, env);
  EXPECT_EQ(json.code, 1) << json;
  const nlohmann::json doc = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(doc.is_object()) << json;
  EXPECT_EQ(doc["command"], "ui");
  ASSERT_TRUE(doc["errors"].is_array()) << json;
  ASSERT_FALSE(doc["errors"].empty()) << json;
  EXPECT_NE(doc["errors"][0].get<std::string>().find("dezodi-ui"), std::string::npos) << json;

  // A usage error is the program's own, helper or not.
  CliResult usage = Exec({program, "ui", "--port", "70000"}, env);
  EXPECT_EQ(usage.code, 2) << usage;
}

TEST_F(UiHelperTest, TheProgramsUiIsTheHelpersAndEndsOnSigterm) {
  const pid_t pid = Start({"ui", "--no-open"}, "s");
  ASSERT_GT(pid, 0);
  std::string shown;
  for (int i = 0; i < 300 && shown.find("Ctrl-C stops it.\n") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    shown = ReadWholeFile(dir() / "s.out");
  }
  EXPECT_NE(shown.find("Settings page: http://127.0.0.1:"), std::string::npos) << shown;
  // The process that serves is the helper, in the program's place.
  const std::string command = ReadWholeFile("/proc/" + std::to_string(pid) + "/cmdline");
  EXPECT_NE(command.find("dezodi-ui"), std::string::npos) << command;
  kill(pid, SIGTERM);
  CliResult r = Wait(pid, "s");
  EXPECT_EQ(r.code, 0) << r;
  EXPECT_NE(r.out.find("Settings page stopped."), std::string::npos) << r;
}

}  // namespace
}  // namespace dezodi::testing
