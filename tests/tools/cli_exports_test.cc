// The commands on the sample data, in both output forms.
#include <string>
#include <vector>

#include "registry/registry_paths.h"
#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

// Runs the command line tool through the fixture and checks its exit status, its text and its
// JSON. RunJson gives the parsed document for checks of single fields, Run the raw output and exit
// code for checks of wording. Inside a test the calls build on one another: what a set, an import
// or a delete-stored leaves in the registry is what the next command reads, so their order
// matters. Values turns a JSON array into a vector, so that a whole list of AC and DC values is
// compared in one expectation.
std::vector<uint32_t> Values(const json& list) { return list.get<std::vector<uint32_t>>(); }

TEST_F(CliTest, FunctionsListsTheDefinitionFileInItsOrder) {
  json doc = RunJson({"functions"});
  ASSERT_EQ(doc["count"], 15);
  std::vector<uint32_t> ids;
  for (const auto& f : doc["functions"]) ids.push_back(f["id"].get<uint32_t>());
  // Ids 15, 14 and 13 stand between smaller ones, so a listing sorted by id would fail here.
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 15, 3, 4, 14, 5, 6, 7, 13, 8, 9, 10, 11, 12}));
  // A reference into doc: it holds only as long as doc is not assigned again.
  const json& display = doc["functions"][0];
  EXPECT_EQ(display["name"], "Turn off display after");
  EXPECT_EQ(display["type"], 2);
  EXPECT_EQ(display["group"], 1);
  EXPECT_EQ(display["parameter_count"], 2);
  // Index 8 is the ninth entry, which is id 7 in the order above, the function the other tests use
  // for a single value instead of an AC and DC pair.
  EXPECT_EQ(doc["functions"][8]["flag"], 3);  // hibernation: common values
  EXPECT_EQ(doc["functions"][8]["common"], true);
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
  // id and scheme are strings because they go straight into the argument list. values holds AC
  // first, then DC, or one number for a function without the two sides.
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
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.id) + " in scheme " + c.scheme);
    json doc = RunJson({"defaults", c.id, "--scheme", c.scheme});
    EXPECT_EQ(doc["result"], "ok");
    EXPECT_EQ(Values(doc["values"]), c.values);
  }
  // The same case as the second row, now as text: 900 seconds read as 15 minutes and 600 as 10.
  // The comparison is exact, line end included.
  CliResult text = Run({"defaults", "1", "--scheme", "2"});
  EXPECT_EQ(text.out, "AC 15 minutes (900), DC 10 minutes (600)\n") << text;
}

TEST_F(CliTest, ShowGivesChoicesValuesAndDefaultsOfTheActiveScheme) {
  // No --scheme is given, so the scheme 0 expected below is the active one.
  json doc = RunJson({"show", "4"});
  EXPECT_EQ(doc["scheme"], 0);
  EXPECT_EQ(doc["id"], 4);
  const json& choices = doc["choices"];
  // The size must be asserted first: choices is a const json, and indexing a const array past its
  // end is undefined instead of adding an element.
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[1]["parameter"], "DC");
  ASSERT_EQ(choices[1]["labels"].size(), 5u);
  // Labels and values run in parallel, so index 4, the last of five, must give the same choice in
  // both.
  EXPECT_EQ(choices[1]["labels"][4], "50 %");
  EXPECT_EQ(choices[1]["values"][4], 50);
  EXPECT_EQ(Values(doc["current"]["values"]), (std::vector<uint32_t>{100, 90}));
  EXPECT_EQ(doc["current"]["ac"], 100);
  EXPECT_EQ(doc["current"]["labels"][1], "90 %");
  // Nothing has been set in this test, so the current values are the defaults, and both lists read
  // 100 and 90.
  EXPECT_EQ(doc["source"], "defaults");
  EXPECT_TRUE(doc["pending"].is_null());
  EXPECT_EQ(Values(doc["defaults"]["values"]), (std::vector<uint32_t>{100, 90}));

  CliResult text = Run({"show", "4", "--scheme", "1"});
  EXPECT_EQ(text.code, 0) << text;
  EXPECT_NE(text.out.find("Maximum processor state"), std::string::npos) << text;
  EXPECT_NE(text.out.find("current  AC 80 % (80), DC 50 % (50)"), std::string::npos) << text;

  // A select on/off function has no choices: no labels or options asked for.
  doc = RunJson({"show", "7"});
  // The assignment to doc has replaced the tree that the choices reference pointed into, so the
  // elements are reached through doc again.
  EXPECT_TRUE(doc["choices"][0]["labels"].empty());
  EXPECT_TRUE(doc["errors"].empty());
  EXPECT_TRUE(doc["warnings"].empty());
}

// Setting values, generating commands from the user's values, copying them
// machine-wide: the three requests of a host, in their order.
TEST_F(CliTest, ASettingReachesTheCommandRecords) {
  // Labels are turned into numbers, AC first: 15 minutes is 900 seconds and NEVER is 0.
  json doc = RunJson({"set", "1", "--scheme", "0", "15 minutes", "NEVER"});
  EXPECT_EQ(doc["calls"][0]["returned"], 1);
  // The values are so far stored for the user only; the machine-wide copy follows with
  // update-machine.
  EXPECT_EQ(doc["pending"], true);
  EXPECT_EQ(Values(doc["values"]), (std::vector<uint32_t>{900, 0}));
  doc = RunJson({"get", "1", "--scheme", "0", "--user"});
  EXPECT_EQ(Values(doc["values"]), (std::vector<uint32_t>{900, 0}));

  EXPECT_EQ(RunJson({"create-commands", "--scheme", "0", "--user"})["calls"][0]["returned"], 1);
  EXPECT_EQ(RunJson({"update-machine", "--scheme", "0"})["calls"][0]["returned"], 1);
  doc = RunJson({"commands", "--scheme", "0"});
  ASSERT_EQ(doc["count"], 18);
  EXPECT_EQ(doc["commands"][0]["id"], 4097);
  EXPECT_EQ(doc["commands"][0]["param0"], 900);
  // Function 1 fills two records here: the first carries the AC value 900, the second the DC value
  // 0.
  EXPECT_EQ(doc["commands"][1]["param0"], 0);
  // Without --user the machine-wide values are read, which match the user's only because
  // update-machine ran before.
  doc = RunJson({"get", "1", "--scheme", "0"});
  EXPECT_EQ(Values(doc["values"]), (std::vector<uint32_t>{900, 0}));

  CliResult text = Run({"commands"});
  EXPECT_EQ(text.code, 0) << text;
  EXPECT_NE(text.out.find("Scheme 0: 18 command records"), std::string::npos) << text;
  EXPECT_NE(text.out.find("4097   900"), std::string::npos) << text;

  // Stored lists removed, generated again from the machine-wide values.
  EXPECT_EQ(RunJson({"delete-stored"})["calls"][0]["returned"], 1);
  CliResult exported =
      Run({"reg", "export", std::string("HKEY_LOCAL_MACHINE\\") + paths::kSchemeBase + "\\0"});
  // Checked before commands runs again: with a list still stored, the 900 below could come from it
  // and would prove nothing about generating.
  EXPECT_EQ(exported.out.find("\"cmd\""), std::string::npos) << exported;
  // The default for this function in scheme 0 is 600, so 900 shows that the new list was made from
  // the stored values.
  EXPECT_EQ(RunJson({"commands", "--scheme", "0"})["commands"][0]["param0"], 900);
}

// The text form of the commands the tests above read as JSON.
TEST_F(CliTest, TextForms) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;  // a line of the output
  };
  // The rows share one registry and must stay in this order. The second needs a user store still
  // empty; the third then stores 80 for AC and keeps 60 for DC; the fourth reads that pair back,
  // and apply shows it as 80 and 60 in record 4101.
  const Case kCases[] = {
      {{"get", "2", "--scheme", "0"}, "AC 100 % (100), DC 60 % (60)\n"},
      {{"get", "2", "--scheme", "0", "--user"}, "(nothing stored for the current user"},
      {{"set", "2", "--scheme", "0", "--ac", "80 %"}, "AC 80 % (80), DC 60 % (60)\n"},
      {{"get", "2", "--scheme", "0", "--user"}, "AC 80 % (80), DC 60 % (60)\n"},
      {{"apply", "--scheme", "0"}, "4101   80      60"},
      {{"status", "--scheme", "0"}, "agrees with the values the host gets"},
      {{"schemes"}, "*  0       381b4222-f694-41f0-9685-ff5bb260df2e  Balanced"},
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
    // Holds for repair too: its return value of -1 is reported as a plain result, with exit status
    // 0 and no error text.
    EXPECT_TRUE(r.err.empty()) << r;
  }
}

TEST_F(CliTest, SelectOnOffValuesAreCommonToAllSchemes) {
  EXPECT_EQ(RunJson({"set", "7", "--scheme", "2", "off"})["result"], "ok");
  // Written under scheme 2 and read under scheme 0: the value must show up there as well.
  json doc = RunJson({"get", "7", "--scheme", "0", "--user"});
  EXPECT_EQ(Values(doc["values"]), std::vector<uint32_t>{0});
  EXPECT_EQ(doc["labels"][0], "off");
  CliResult text = Run({"set", "7", "--scheme", "2", "1"});
  EXPECT_EQ(text.out,
            "function 7, scheme 2: stored for the current user: on/off on (1)\n"
            "pending: the host gets them after dezodi apply --scheme 2\n")
      << text;
}

TEST_F(CliTest, ActiveSchemeAndRepair) {
  json doc = RunJson({"active-scheme"});
  EXPECT_EQ(doc["scheme"], 0);
  EXPECT_EQ(doc["name"], "Balanced");
  EXPECT_EQ(doc["guid"], "381b4222-f694-41f0-9685-ff5bb260df2e");
  EXPECT_EQ(Run({"active-scheme"}).out,
            "Active scheme: 0 \"Balanced\" (381b4222-f694-41f0-9685-ff5bb260df2e)\n");

  EXPECT_EQ(RunJson({"repair"})["calls"][0]["returned"], -1);
  // Policy 3 loses its name and becomes the current one.
  WriteWholeFile(dir() / "broken.reg",
                 "Windows Registry Editor Version 5.00\n\n"
                 "[HKEY_CURRENT_USER\\Control Panel\\PowerCfg]\n\"CurrentPowerPolicy\"=\"3\"\n\n"
                 "[HKEY_CURRENT_USER\\Control Panel\\PowerCfg\\PowerPolicies\\3]\n\"Name\"=-\n");
  // In a .reg file a minus sign after the equals sign deletes the value, so this import takes the
  // name away from policy 3. The steps below depend on that damage, hence the assertion.
  ASSERT_EQ(Run({"reg", "import", (dir() / "broken.reg").string()}).code, 0);
  doc = RunJson({"repair"});
  // The return value is now the number of the policy to fall back to, where the intact registry
  // gave -1.
  EXPECT_EQ(doc["calls"][0]["returned"], 2);
  EXPECT_EQ(doc["fallback_policy"], 2);
  CliResult text = Run({"repair", "--delete"});
  EXPECT_EQ(text.code, 0) << text;
  EXPECT_NE(text.out.find("fall back to policy 2"), std::string::npos) << text;
  CliResult policies = Run({"reg", "export", "HKEY_CURRENT_USER\\Control Panel\\PowerCfg"});
  // The closing bracket ties the match to the end of a key's header line, so a longer number
  // starting with the same digit does not count.
  EXPECT_NE(policies.out.find("PowerPolicies\\2]"), std::string::npos) << policies;
  EXPECT_EQ(policies.out.find("PowerPolicies\\3]"), std::string::npos) << policies;
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  // The first row is a call with no command at all. The values 601 and 17 minutes are well formed
  // but not among the choices of function 1, which still makes them usage errors.
  const std::vector<std::vector<std::string>> kCases = {
      {},
      {"no-such-command"},
      {"get", "one", "--scheme", "0"},   // not an identifier
      {"get", "1", "--scheme", "zero"},  // not a scheme number
      {"functions", "--no-such-option"},
      {"set", "1", "--scheme", "0", "600"},         // two values needed
      {"set", "1", "--scheme", "0", "601", "300"},  // no such choice
      {"set", "1", "--scheme", "0", "17 minutes", "Never"},
      {"set", "7", "--ac", "on"},  // no AC and DC sides
      {"ini", "file.ini", "Section"},
      {"reg"},
  };
  for (const auto& args : kCases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    CliResult r = Run(args);
    EXPECT_EQ(r.code, 2) << r;
    EXPECT_FALSE(r.err.empty()) << r;
  }
  CliResult r = Run({"set", "1", "--scheme", "0", "17 minutes", "Never"});
  // The message must offer the valid choices with label and number: 20 minutes is 1200 seconds.
  EXPECT_NE(r.err.find("20 minutes (1200)"), std::string::npos) << r;
}

// Scheme 9 has no GUID: no defaults, so no values; the library's refusal
// exits with 1 and says why there are no defaults.
TEST_F(CliTest, LibraryRefusalsExitWithOne) {
  const struct {
    const char* command;
    const char* why;
  } cases[] = {{"get", "so it has no name to choose defaults by"},
               {"defaults", "the data directory"}};
  for (const auto& c : cases) {
    CliResult r = Run({c.command, "1", "--scheme", "9", "--force"});
    // A scheme number that parses but has no defaults gives 1, unlike the word zero in the usage
    // test, which gives 2.
    EXPECT_EQ(r.code, 1) << r;
    EXPECT_NE(r.err.find("scheme 9"), std::string::npos) << r;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r;
  }
}

TEST_F(CliTest, HelpAndVersion) {
  CliResult help = Run({"--help"});
  EXPECT_EQ(help.code, 0) << help;
  for (const char* command :
       {"functions", "show", "get", "set", "defaults", "commands", "create-commands", "apply",
        "status", "schemes", "set-active", "active-scheme", "update-machine", "delete-stored",
        "repair", "reg", "ini", "check"}) {
    // The spaces on both sides keep one command from standing in for another: create-commands does
    // not satisfy commands, nor set-active set.
    EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
  for (const char* command : {"set", "reg", "ini"}) {
    CliResult sub = Run({command, "--help"});
    // Asking for help succeeds even for reg, which without arguments is a usage error.
    EXPECT_EQ(sub.code, 0) << sub;
    EXPECT_NE(sub.out.find("Usage:"), std::string::npos) << sub;
  }
  CliResult version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  // The macro is joined to its neighbours by the compiler, so it has to expand to a string
  // literal.
  EXPECT_EQ(version.out, "dezodi " DEZODI_PROJECT_VERSION "\n");
}

}  // namespace
}  // namespace dezodi::testing
