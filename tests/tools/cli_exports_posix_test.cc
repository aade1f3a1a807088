// The commands over the exports, on the sample data, in both output forms.
#include <string>
#include <vector>

#include "registry/registry_paths.h"
#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

// Takes the "value" member out of each object in the list and keeps their order, so labels and
// positions do not enter the comparison. An empty list gives an empty vector, which then fails
// against the expected numbers.
std::vector<uint32_t> Values(const json& list) {
  std::vector<uint32_t> out;
  for (const auto& v : list) out.push_back(v["value"].get<uint32_t>());
  return out;
}

// The expected ids are not in numeric order: 15 follows 2, 14 follows 4 and 13 follows 7. A
// command that sorted by id would fail here.
TEST_F(CliTest, FunctionsListsTheDefinitionFileInItsOrder) {
  json doc = RunJson({"functions"});
  // A wrong count stops the test before the fixed indexes 0 and 8 below are used.
  ASSERT_EQ(doc["count"], 15);
  std::vector<uint32_t> ids;
  for (const auto& f : doc["functions"]) ids.push_back(f["id"]);
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 15, 3, 4, 14, 5, 6, 7, 13, 8, 9, 10, 11, 12}));
  const json& display = doc["functions"][0];
  EXPECT_EQ(display["name"], "Turn off display after");
  EXPECT_EQ(display["type"], 2);
  EXPECT_EQ(display["group"], 1);
  EXPECT_EQ(display["parameter_count"], 2);
  // Index 8 in the order above is id 7, the on/off function, which has one parameter instead of an
  // AC and a DC one.
  EXPECT_EQ(doc["functions"][8]["flag"], 3);  // hibernation: common values
  EXPECT_EQ(doc["functions"][8]["parameter_count"], 1);

  CliResult text = Run({"functions"});
  EXPECT_EQ(text.code, 0) << text;
  EXPECT_NE(text.out.find("Turn off display after"), std::string::npos) << text;
  EXPECT_NE(text.out.find("15 functions listed, 15 loaded"), std::string::npos) << text;
}

// Scheme 0 (Balanced) takes the general defaults, 1 (Power saver) a named
// scheme entry matched through its friendly name, 2 (High performance) an
// OS scheme entry.
TEST_F(CliTest, DefaultsComeFromAllThreeMechanisms) {
  // The id and scheme are strings because they go straight into the argument list. The values
  // stand in AC, DC order, except for function 7, which has a single value.
  struct Case {
    const char* id;
    const char* scheme;
    std::vector<uint32_t> values;
  };
  const Case kCases[] = {
      {"1", "0", {600, 300}},  // Param0=3, Param1=2
      {"1", "2", {900, 600}},  // OSScheme0=2
      {"1", "1", {300, 120}},  // Scheme0=SCHEME_POWER_SAVER
      {"2", "3", {80, 60}},    // Scheme2=SCHEME_QUIET: a plain friendly name
      {"5", "2", {0, 1200}},   // High performance: never turn the disk off on AC
      {"7", "1", {1}},
  };
  // The sample data gives the operating system's scheme names in each
  // language, so the defaults do not depend on the user's language.
  for (const char* locale : {"C", "de_DE.UTF-8", "ja_JP.UTF-8"}) {
    // Six cases run under three locales, 18 runs in all, and the expected numbers stay the same
    // for each locale.
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.id) + " in scheme " + c.scheme + ", " + locale);
      // The exit status 0 is spelled out here so that the environment can follow it. LC_ALL
      // overrides LANG and the other LC_ variables, so the caller's own language settings do not
      // matter.
      json doc = RunJson({"defaults", c.id, "--scheme", c.scheme}, 0, {{"LC_ALL", locale}});
      EXPECT_EQ(doc["result"], 1);
      EXPECT_EQ(Values(doc["values"]), c.values);
    }
  }
  CliResult text = Run({"defaults", "1", "--scheme", "2"});
  // The whole output is compared, not a part of it: 900 seconds reads as 15 minutes and 600 as 10
  // minutes.
  EXPECT_EQ(text.out, "AC 15 minutes (900), DC 10 minutes (600)\n") << text;
}

TEST_F(CliTest, ShowGivesChoicesValuesAndDefaultsOfTheActiveScheme) {
  json doc = RunJson({"show", "4"});
  // A reference into doc, so it must not be used after doc is assigned again for function 7 below.
  const json& f = doc["function"];
  EXPECT_EQ(f["scheme"], 0);
  ASSERT_EQ(f["parameters"].size(), 2u);
  EXPECT_EQ(f["parameters"][1]["name"], "DC");
  // Five choices make index 4 the last one; the assertion guards the two lookups that follow.
  ASSERT_EQ(f["parameters"][1]["choices"].size(), 5u);
  EXPECT_EQ(f["parameters"][1]["choices"][4]["label"], "50 %");
  EXPECT_EQ(f["parameters"][1]["choices"][4]["value"], 50);
  // Nothing has been set for function 4 here, so the current values agree with the defaults
  // checked below.
  EXPECT_EQ(Values(f["current"]["values"]), (std::vector<uint32_t>{100, 90}));
  EXPECT_EQ(f["current"]["values"][1]["position"], 1);
  EXPECT_EQ(Values(f["defaults"]["values"]), (std::vector<uint32_t>{100, 90}));

  // Scheme 1 has other values than the active scheme 0 (80 and 50 against 100 and 90), which shows
  // that --scheme takes precedence over the active scheme.
  CliResult text = Run({"show", "4", "--scheme", "1"});
  EXPECT_EQ(text.code, 0) << text;
  EXPECT_NE(text.out.find("Maximum processor state"), std::string::npos) << text;
  EXPECT_NE(text.out.find("current  AC 80 % (80), DC 50 % (50)"), std::string::npos) << text;

  // A select on/off function has no choices: no labels or options asked for.
  doc = RunJson({"show", "7"});
  EXPECT_TRUE(doc["function"]["parameters"][0]["choices"].empty());
  // The key is absent when nothing went wrong, while a failing show carries an array under it.
  EXPECT_EQ(doc.count("errors"), 0u);
}

// Setting values, generating commands from the user's values, copying them
// machine-wide: the tour of a host.
TEST_F(CliTest, ASettingReachesTheCommandRecords) {
  // Choices are given by label: "15 minutes" is stored as 900 and "NEVER" as 0. Both differ from
  // the defaults of scheme 0, 600 and 300, so later reads can tell stored values from defaults.
  json doc = RunJson({"set", "1", "--scheme", "0", "15 minutes", "NEVER"});
  EXPECT_EQ(doc["result"], 1);
  EXPECT_EQ(Values(doc["values"]), (std::vector<uint32_t>{900, 0}));
  doc = RunJson({"get", "1", "--scheme", "0", "--user"});
  EXPECT_EQ(Values(doc["values"]), (std::vector<uint32_t>{900, 0}));

  // The order matters: the records are made from the user's values set above, and the machine-wide
  // copy comes last. The reads without --user below expect 900 and 0 after it.
  EXPECT_EQ(RunJson({"create-commands", "--scheme", "0", "--user"})["result"], 1);
  EXPECT_EQ(RunJson({"update-machine", "--scheme", "0"})["result"], 1);
  doc = RunJson({"commands", "--scheme", "0"});
  ASSERT_EQ(doc["count"], 18);
  EXPECT_EQ(doc["commands"][0]["id"], 4097);
  // The two values of function 1 land in two records: the AC value 900 in the first and the DC
  // value 0 in the second.
  EXPECT_EQ(doc["commands"][0]["param0"], 900);
  EXPECT_EQ(doc["commands"][1]["param0"], 0);
  doc = RunJson({"get", "1", "--scheme", "0"});
  EXPECT_EQ(Values(doc["values"]), (std::vector<uint32_t>{900, 0}));

  // Without --scheme the command takes the active scheme, which is 0 in the sample data.
  CliResult text = Run({"commands"});
  EXPECT_EQ(text.code, 0) << text;
  EXPECT_NE(text.out.find("Scheme 0: 18 command records"), std::string::npos) << text;
  EXPECT_NE(text.out.find("4097   900"), std::string::npos) << text;

  // Stored lists removed, generated again from the machine-wide values.
  EXPECT_EQ(RunJson({"delete-stored"})["result"], 1);
  CliResult exported =
      Run({"reg", "export", std::string("HKEY_LOCAL_MACHINE\\") + paths::kSchemeBase + "\\0"});
  // The quotes are part of the search, so it looks for a value named cmd and not for the letters
  // inside a longer name.
  EXPECT_EQ(exported.out.find("\"cmd\""), std::string::npos) << exported;
  // With the stored list gone, 900 can come from the machine-wide value but not from the default,
  // which is 600.
  EXPECT_EQ(RunJson({"commands", "--scheme", "0"})["commands"][0]["param0"], 900);
}

// The text form of the commands the tests above read as JSON.
TEST_F(CliTest, TextForms) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;  // a line of the output
  };
  // The rows run in this order on one registry, so a row sees what the earlier ones wrote. The
  // result -1 of repair on an intact registry still goes with exit status 0.
  const Case kCases[] = {
      {{"get", "2", "--scheme", "0"}, "AC 100 % (100), DC 60 % (60)\n"},
      {{"get", "2", "--scheme", "0", "--user"}, "AC 100 % (100), DC 60 % (60)\n"},
      {{"create-commands", "--scheme", "1"}, "ZEL_func_CreateCommands(1) = 1"},
      {{"create-commands", "--scheme", "1", "--user"}, "ZEL_func_CreateCommandsCU(1) = 1"},
      {{"update-machine", "--scheme", "1"}, "ZEL_cmd_UpdateHKLM(1) = 1"},
      {{"delete-stored"}, "ZEL_cmd_DeleteRegistry() = 1"},
      {{"repair"}, "ZEL_cmd_RepairRegistry(0) = -1"},
      {{"reg", "import", SamplePath("registry/os-power.reg")}, "14 keys, 22 values, 0 deletions"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[0]);
    CliResult r = Run(c.args);
    EXPECT_EQ(r.code, 0) << r;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << r;
    // Successful commands must leave the error stream empty, so a stray warning fails the row too.
    EXPECT_TRUE(r.err.empty()) << r;
  }
}

TEST_F(CliTest, SelectOnOffValuesAreCommonToAllSchemes) {
  // Written under scheme 2 and read back under scheme 0: the value can arrive there only if both
  // share one place.
  EXPECT_EQ(RunJson({"set", "7", "--scheme", "2", "off"})["result"], 1);
  json doc = RunJson({"get", "7", "--scheme", "0", "--user"});
  // The braces make a vector holding one element, 0; parentheses would make an empty one.
  EXPECT_EQ(Values(doc["values"]), std::vector<uint32_t>{0});
  // The source names the key func7 directly below PowerPolicies, with no scheme number in the
  // path.
  EXPECT_NE(doc["source"].get<std::string>().find("PowerPolicies\\func7"), std::string::npos);
  // The number 1 is accepted as well as the label "off" used above.
  CliResult text = Run({"set", "7", "--scheme", "2", "1"});
  EXPECT_EQ(text.out, "function 7, scheme 2: on/off 1\n") << text;
}

TEST_F(CliTest, ActiveSchemeAndRepair) {
  json doc = RunJson({"active-scheme"});
  EXPECT_EQ(doc["scheme"], 0);
  EXPECT_EQ(doc["name"], "Balanced");
  EXPECT_EQ(doc["guid"], "381b4222-f694-41f0-9685-ff5bb260df2e");
  EXPECT_EQ(Run({"active-scheme"}).out,
            "Active scheme: 0 \"Balanced\" (381b4222-f694-41f0-9685-ff5bb260df2e)\n");

  // Taken before the damage below, as the reference for an intact registry.
  EXPECT_EQ(RunJson({"repair"})["result"], -1);
  // Policy 3 loses its name and becomes the current one.
  WriteWholeFile(dir() / "broken.reg",
                 "Windows Registry Editor Version 5.00\n\n"
                 "[HKEY_CURRENT_USER\\Control Panel\\PowerCfg]\n\"CurrentPowerPolicy\"=\"3\"\n\n"
                 "[HKEY_CURRENT_USER\\Control Panel\\PowerCfg\\PowerPolicies\\3]\n\"Name\"=-\n");
  // In a .reg file "Name"=- deletes the value. The import has to succeed, or the repairs below
  // would run on an intact registry and return -1.
  ASSERT_EQ(Run({"reg", "import", (dir() / "broken.reg").string()}).code, 0);
  doc = RunJson({"repair"});
  // The result is the number of the fallback policy itself, not a plain success flag of 1.
  EXPECT_EQ(doc["result"], 2);
  EXPECT_EQ(doc["fallback_policy"], 2);
  // The fault is still found after the first repair, so the run with --delete reports policy 2
  // again and also removes the broken key.
  CliResult text = Run({"repair", "--delete"});
  EXPECT_EQ(text.code, 0) << text;
  EXPECT_NE(text.out.find("fall back to policy 2"), std::string::npos) << text;
  CliResult policies = Run({"reg", "export", "HKEY_CURRENT_USER\\Control Panel\\PowerCfg"});
  // Finding policy 2 shows that the export has content, which gives the missing policy 3 below its
  // meaning. The closing bracket ties both searches to the end of a key name.
  EXPECT_NE(policies.out.find("PowerPolicies\\2]"), std::string::npos) << policies;
  EXPECT_EQ(policies.out.find("PowerPolicies\\3]"), std::string::npos) << policies;
}

TEST_F(CliTest, TheUsersLanguageChoosesTheStringsFile) {
  json doc = RunJson({"show", "3", "--scheme", "0"}, 0, {{"LC_ALL", "de_DE.UTF-8"}});
  // The output is UTF-8 whatever the encoding of the strings file: the letter ü is one byte in
  // code page 1252 and the two bytes C3 BC here.
  EXPECT_EQ(doc["function"]["name"], "K\xC3\xBChlungsrichtlinie");  // code page 1252 file
  // An empty LC_ALL counts as unset, so LANG decides. Setting it empty also hides a value
  // inherited from the caller.
  doc = RunJson({"show", "3", "--scheme", "0"}, 0, {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}});
  EXPECT_EQ(doc["function"]["name"],
            "\xE3\x82\xB7\xE3\x82\xB9\xE3\x83\x86\xE3\x83\xA0\xE5\x86"
            "\xB7\xE5\x8D\xB4\xE3\x83\x9D\xE3\x83\xAA\xE3\x82\xB7\xE3"
            "\x83\xBC");  // UTF-16 file
  doc = RunJson({"show", "3", "--scheme", "0"}, 0, {{"LC_ALL", ""}, {"LANG", "fr_FR.UTF-8"}});
  EXPECT_EQ(doc["function"]["name"], "System cooling policy");  // the en-US fallback
}

TEST_F(CliTest, LibraryFailuresExitWithOneAndNameTheExport) {
  CliResult missing = Run({"get", "99", "--scheme", "0"});
  EXPECT_EQ(missing.code, 1) << missing;
  // The message gives the export with its arguments and the value it returned, so the failing call
  // can be read from the error text.
  EXPECT_NE(missing.err.find("ZEL_func_GetFunctionType(99) returned 0"), std::string::npos)
      << missing;
  // The second argument is the exit status to expect; the failing run must still print a JSON
  // document.
  json doc = RunJson({"show", "99"}, 1);
  ASSERT_TRUE(doc["errors"].is_array());

  // Scheme 9 has no GUID: no defaults, so no values.
  CliResult no_scheme = Run({"get", "1", "--scheme", "9"});
  EXPECT_EQ(no_scheme.code, 1) << no_scheme;
  EXPECT_NE(no_scheme.err.find("ZEL_func_GetParameters(1, 9, values) returned 0"),
            std::string::npos)
      << no_scheme;
  EXPECT_EQ(Run({"defaults", "1", "--scheme", "9"}).code, 1);

  CliResult read_only =
      Run({"update-machine", "--scheme", "0"}, {{"DEZODI_MACHINE_HIVE_READONLY", "1"}});
  EXPECT_EQ(read_only.code, 1) << read_only;
  EXPECT_NE(read_only.err.find("ZEL_cmd_UpdateHKLM(0) returned 0"), std::string::npos) << read_only;

  // A registry without the operating system's data knows no active scheme.
  std::filesystem::create_directories(dir() / "empty");
  // The last argument turns off the fixture's own registry option, so the empty directory given
  // here is the one used.
  CliResult empty = Run({"--registry", (dir() / "empty").string(), "commands"}, {}, false);
  EXPECT_EQ(empty.code, 1) << empty;
  EXPECT_NE(empty.err.find("ZEL_cmd_GetActiveScheme() returned -1"), std::string::npos) << empty;
  // The fixture's own registry still answers with scheme 0, so the failure above belongs to the
  // empty directory.
  EXPECT_EQ(RunJson({"active-scheme"}, 0)["scheme"], 0);
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  // The first row is a run with no arguments at all. The value 601 sits next to the valid 600,
  // which shows that numbers must match a choice exactly and are not rounded.
  const std::vector<std::vector<std::string>> kCases = {
      {},
      {"no-such-command"},
      {"get", "1"},                      // --scheme is required
      {"get", "one", "--scheme", "0"},   // not an identifier
      {"get", "1", "--scheme", "zero"},  // not a scheme number
      {"functions", "--no-such-option"},
      {"set", "1", "--scheme", "0", "600"},         // two values needed
      {"set", "1", "--scheme", "0", "601", "300"},  // no such choice
      {"set", "1", "--scheme", "0", "17 minutes", "Never"},
      {"ini", "file.ini", "Section"},
      {"reg"},
  };
  for (const auto& args : kCases) {
    // The trace shows the arguments joined by spaces, since the command name alone would not tell
    // the five set and get rows apart.
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    CliResult r = Run(args);
    EXPECT_EQ(r.code, 2) << r;
    EXPECT_FALSE(r.err.empty()) << r;
  }
  CliResult r = Run({"set", "1", "--scheme", "0", "17 minutes", "Never"});
  // A rejected value is answered with the possible choices, each as label and number: 20 minutes
  // is 1200 seconds.
  EXPECT_NE(r.err.find("20 minutes (1200)"), std::string::npos) << r;
}

TEST_F(CliTest, HelpAndVersion) {
  CliResult help = Run({"--help"});
  EXPECT_EQ(help.code, 0) << help;
  for (const char* command :
       {"functions", "show", "get", "set", "defaults", "commands", "create-commands",
        "active-scheme", "update-machine", "delete-stored", "repair", "reg", "ini", "check"}) {
    // The spaces around the name keep "commands" from being found inside "create-commands", and
    // "set" from matching a longer word.
    EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
  for (const char* command : {"set", "reg", "ini"}) {
    CliResult sub = Run({command, "--help"});
    EXPECT_EQ(sub.code, 0) << sub;
    EXPECT_NE(sub.out.find("Usage:"), std::string::npos) << sub;
  }
  CliResult version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "dezodi 1.0.0\n");
}

}  // namespace
}  // namespace dezodi::testing
