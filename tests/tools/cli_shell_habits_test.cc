// The shell habits of other command-line tools: options before the command,
// "-" for standard output, a near command named for a typo, diff's exit
// status, the registry variable held to --registry's rules, the language
// fallbacks users of the platform expect.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Checks command-line conventions by running the tool and looking at its exit code, its output and
// the files it leaves. Exit code 2 marks a usage error, such as an unknown option or command or a
// registry directory that is not there, while diff keeps 1 for "something differs" and gives it
// only with --exit-code. The later tests set environment variables for a single run, to choose the
// registry directory or the language. Those two are skipped on Windows.
TEST_F(CliTest, ACommandsOptionsMayComeBeforeIt) {
  const json after = RunJson({"show", "1", "--scheme", "1"});
  EXPECT_EQ(RunJson({"--scheme", "1", "show", "1"}), after);
  EXPECT_EQ(RunJson({"--scheme=1", "show", "1"}), after);
  EXPECT_EQ(RunJson({"get", "1", "--scheme", "2"}), RunJson({"--scheme", "2", "get", "1"}));
  // An option no command has stays the parser's to refuse.
  CliResult r = Run({"--frobnicate", "show", "1"});
  EXPECT_EQ(r.code, 2) << r;
  EXPECT_NE(r.err.find("--frobnicate"), std::string::npos) << r;
}

TEST_F(CliTest, AMistypedCommandIsAnsweredWithTheNearestOne) {
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"stauts"}, "unknown command \"stauts\" (did you mean \"status\"?)"},
      {{"reg", "imprt", "x.reg"}, "unknown command \"reg imprt\" (did you mean \"reg import\"?)"},
      {{"shwo", "1"}, "(did you mean \"show\"?)"},
  };
  for (const auto& c : cases) {
    CliResult r = Run(c.args);
    EXPECT_EQ(r.code, 2) << r;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r;
  }
  // A word far from every command gets the same exit code but no suggestion, so a wild guess is
  // never offered.
  CliResult distant = Run({"xyzzyplugh"});
  EXPECT_EQ(distant.code, 2) << distant;
  EXPECT_EQ(distant.err.find("did you mean"), std::string::npos) << distant;
}

TEST_F(CliTest, DashAsTheOutputFileIsStandardOutput) {
  // The working directory may already hold a file named "-", so the test compares before and after
  // instead of requiring that there is none.
  const bool dash_before = fs::exists("-");
  CliResult scheme = Run({"export-scheme", "0", "-o", "-"});
  EXPECT_EQ(scheme.code, 0) << scheme;
  // Without exceptions, bad JSON parses to a discarded value, which is no object, so the assertion
  // below fails and prints the output.
  const json file = json::parse(scheme.out, nullptr, /*allow_exceptions=*/false);
  ASSERT_TRUE(file.is_object()) << scheme;
  EXPECT_EQ(file["format"], "dezodi-scheme");
  // In JSON mode the scheme is nested under "content", which keeps standard output a single JSON
  // document.
  EXPECT_EQ(RunJson({"export-scheme", "0", "-o", "-"})["content"], file);

  CliResult reg = Run({"reg", "export", "HKEY_CURRENT_USER\\Control Panel", "-o", "-"});
  EXPECT_EQ(reg.code, 0) << reg;
  EXPECT_EQ(reg.out.rfind("Windows Registry Editor Version 5.00", 0), 0u) << reg;
  EXPECT_EQ(fs::exists("-"), dash_before);
}

TEST_F(CliTest, DiffExitCodeTellsWhetherAnythingDiffers) {
  EXPECT_EQ(Run({"diff", "--scheme", "0", "--exit-code"}).code, 0);
  // Nothing differs yet, so the code is 0 with the option and without it.
  EXPECT_EQ(Run({"diff", "--scheme", "0"}).code, 0);
  ASSERT_EQ(Run({"set", "1", "--scheme", "0", "1 minute", "1 minute"}).code, 0);
  json doc = RunJson({"diff", "--scheme", "0", "--exit-code"}, 1);
  EXPECT_EQ(doc["result"], "differs");
  EXPECT_EQ(doc["differs"], true);
  // The same difference that gave 1 above gives 0 here, because only --exit-code turns the result
  // into a status.
  EXPECT_EQ(Run({"diff", "--scheme", "0"}).code, 0);
  EXPECT_EQ(Run({"diff", "--all-schemes", "--exit-code"}).code, 1);
}

TEST_F(CliTest, ARegistryVariableNamingNoDirectoryIsAUsageError) {
  if (kOnWindows) GTEST_SKIP() << "the registry directory is the POSIX build's";
  const std::string missing = (dir() / "no-such-registry").string();
  CliResult variable = Run({"schemes"}, {{"DEZODI_REGISTRY_DIR", missing}}, false);
  EXPECT_EQ(variable.code, 2) << variable;
  EXPECT_NE(variable.err.find("DEZODI_REGISTRY_DIR " + missing + " names no directory"),
            std::string::npos)
      << variable;
  CliResult option = Run({"--registry", missing, "schemes"}, {}, false);
  EXPECT_EQ(option.code, 2) << option;
  // A refused run must not create the directory it was given; only --init below does.
  EXPECT_FALSE(fs::exists(missing));
  CliResult made = Run({"--init", "schemes"}, {{"DEZODI_REGISTRY_DIR", missing}}, false);
  EXPECT_EQ(made.code, 0) << made;
  EXPECT_TRUE(fs::is_directory(missing));
}

TEST_F(CliTest, TheLanguageFallsBackAsThePlatformsUsersExpect) {
  if (kOnWindows) GTEST_SKIP() << "the locale's variables are the POSIX build's";
  const std::string german = "Bildschirm ausschalten nach";
  const std::string english = "Turn off display after";
  const struct {
    std::map<std::string, std::string> env;
    // A reference to one of the two strings above, which therefore have to outlive the table.
    const std::string& name;
  } cases[] = {
      {{{"LC_ALL", "de_AT.UTF-8"}}, german},
      {{{"LC_ALL", "de"}}, german},
      {{{"LC_ALL", "fr_FR.UTF-8"}, {"LANGUAGE", "fr:de"}}, german},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LANGUAGE", "de_CH"}}, german},
      {{{"LC_ALL", "C"}, {"LANGUAGE", "de"}}, english},
      {{{"LC_ALL", "fr_FR.UTF-8"}}, english},
  };
  // LANGUAGE is a list tried in order: with "fr:de" French gives no name, so German is used. It
  // also wins over an en_US locale, but the C locale turns it off. With French alone the name
  // falls back to English.
  for (const auto& c : cases) {
    json doc = RunJson({"show", "1"}, 0, c.env);
    // The map is sorted by key, and LANGUAGE comes before LC_ALL, so the message shows LANGUAGE's
    // value where a case sets it and LC_ALL's otherwise.
    EXPECT_EQ(doc["function"]["name"], c.name) << c.env.begin()->second;
  }
}

}  // namespace
}  // namespace dezodi::testing
