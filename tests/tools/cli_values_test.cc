// diff and reset: what differs from the defaults and where each value comes
// from, and the way back to the defaults.
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

// "1 AC: host 900 machine-wide, pending -, default 600" per listed value.
std::vector<std::string> Listed(const json& scheme) {
  std::vector<std::string> rows;
  // A null means that there is no such value and is shown as "-", which keeps it apart from a real
  // 0, the value of "Never".
  auto value = [](const json& v) {
    return v.is_null() ? std::string("-") : std::to_string(v["value"].get<uint32_t>());
  };
  for (const auto& v : scheme["values"]) {
    rows.push_back(std::to_string(v["id"].get<int>()) + " " + v["parameter"].get<std::string>() +
                   ": host " + value(v["host"]) + " " + v["source"].get<std::string>() +
                   ", pending " + value(v["pending"]) + ", default " + value(v["default"]));
  }
  return rows;
}

TEST_F(CliTest, DiffListsWhatDiffersAndResetBringsItBack) {
  // With no value set yet, nothing differs. Without a scheme option the only entry read is the
  // first.
  EXPECT_EQ(Listed(RunJson({"diff"})["schemes"][0]), std::vector<std::string>{});
  ASSERT_EQ(Run({"set", "1", "15 minutes", "2 minutes", "--apply"}).code, 0);
  ASSERT_EQ(Run({"set", "5", "Never", "Never"}).code, 0);  // pending only
  json doc = RunJson({"diff"});
  EXPECT_EQ(doc["schemes"][0]["scheme"], 0);
  // The times are in seconds: 15 minutes is 900, against a default of 600. Function 1 was applied,
  // so the host holds the new values and nothing is pending. Function 5 was only stored, so the
  // host still has the defaults 1200 and 600 while 0 is pending.
  EXPECT_EQ(Listed(doc["schemes"][0]), (std::vector<std::string>{
                                           "1 AC: host 900 machine-wide, pending -, default 600",
                                           "1 DC: host 120 machine-wide, pending -, default 300",
                                           "5 AC: host 1200 machine-wide, pending 0, default 1200",
                                           "5 DC: host 600 machine-wide, pending 0, default 600",
                                       }));
  // --all lists every value of every function.
  size_t parameters = 0;
  const json functions = RunJson({"functions"});
  // Each function adds as many rows as it has parameters, so AC and DC count separately.
  for (const auto& f : functions["functions"]) parameters += f["parameter_count"].get<size_t>();
  EXPECT_EQ(RunJson({"diff", "--all"})["schemes"][0]["values"].size(), parameters);

  // The pending values back to the defaults; a second reset writes nothing.
  doc = RunJson({"reset", "5"});
  EXPECT_EQ(doc["written"], true);
  const std::string after = Snapshot();
  doc = RunJson({"reset", "5"});
  // The flag and the unchanged snapshot are checked together: a reset that finds the defaults in
  // place must report no write and make none.
  EXPECT_EQ(doc["written"], false);
  EXPECT_EQ(after, Snapshot());
  // The two rows left are AC and DC of function 1.
  EXPECT_EQ(Listed(RunJson({"diff"})["schemes"][0]).size(), 2u);

  // Without --apply the host keeps its values; with it they are the defaults.
  EXPECT_EQ(RunJson({"reset", "1"})["written"], true);
  EXPECT_EQ(RunJson({"get", "1"})["values"], json({900, 120}));
  // Something is still written although function 1 was reset just before, because the host kept
  // 900 and 120 until this apply.
  EXPECT_EQ(RunJson({"reset", "--all", "--apply"})["written"], true);
  EXPECT_EQ(RunJson({"get", "1"})["values"], json({600, 300}));
  EXPECT_EQ(Listed(RunJson({"diff", "--all-schemes"})["schemes"][0]), std::vector<std::string>{});
  const std::string clean = Snapshot();
  // With stored and host values at their defaults, even --all with --apply has nothing to write.
  EXPECT_EQ(RunJson({"reset", "--all", "--apply"})["written"], false);
  EXPECT_EQ(clean, Snapshot());
}

TEST_F(CliTest, DiffNamesWhereEachDefaultIsWritten) {
  struct Case {
    int scheme;
    const char* parameter;
    const char* kind;
    const char* key;
    // Lines added or removed above these entries in the data file shift the numbers, and the table
    // has to follow.
    int line;  // in samples/data/data.ini
    const char* scheme_key;
  };
  // One function takes its defaults from three kinds of entry, depending on the scheme: scheme 0
  // from the general parameters, 1 from an entry tied to a named scheme, and 2 from one for an OS
  // scheme.
  const Case cases[] = {
      {0, "AC", "general", "Param0", 64, nullptr},
      {0, "DC", "general", "Param1", 65, nullptr},
      {1, "AC", "named-scheme", "Scheme0", 61, "SCHEME_POWER_SAVER"},
      {2, "DC", "os-scheme", "OSScheme0", 58, nullptr},
  };
  json doc = RunJson({"diff", "--all-schemes", "--all"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scheme) + " " + c.parameter);
    // Stays null when no row matches, so a missing scheme or value fails at the assertion below
    // and not in the comparisons.
    json found;
    for (const auto& s : doc["schemes"]) {
      if (s["scheme"] != c.scheme) continue;
      for (const auto& v : s["values"]) {
        if (v["id"] == 1 && v["parameter"] == c.parameter) found = v["default_origin"];
      }
    }
    ASSERT_FALSE(found.is_null()) << doc.dump(1);
    EXPECT_EQ(found["kind"], c.kind);
    EXPECT_EQ(found["key"], c.key);
    EXPECT_EQ(found["line"], c.line);
    const std::string file = found["file"];
    // "data.ini" is eight characters long; only the end of the path is compared, since the
    // directory depends on where the samples lie.
    EXPECT_EQ(file.substr(file.size() - 8), "data.ini") << file;
    // Null means that the case makes no claim about the scheme key.
    if (c.scheme_key) {
      EXPECT_EQ(found["scheme_key"], c.scheme_key);
    }
  }
  CliResult text = Run({"diff", "--scheme", "1", "--all"});
  EXPECT_NE(text.out.find(":61 Scheme0 SCHEME_POWER_SAVER = \"Power saver\""), std::string::npos)
      << text;
}

TEST_F(CliTest, ASchemeExportedAndImportedIntoAFreshRegistryGivesTheSameCommands) {
  ASSERT_EQ(Run({"set", "1", "15 minutes", "2 minutes"}).code, 0);
  ASSERT_EQ(Run({"set", "7", "--scheme", "0", "off"}).code, 0);  // common to all schemes
  ASSERT_EQ(Run({"apply"}).code, 0);
  const std::string file = (dir() / "balanced.json").string();
  json exported = RunJson({"export-scheme", "0", "-o", file});
  EXPECT_EQ(exported["functions"], 15);
  json written = json::parse(ReadWholeFile(file));
  EXPECT_EQ(written["format"], "dezodi-scheme");
  EXPECT_EQ(written["name"], "Balanced");
  EXPECT_EQ(written["functions"][0]["name"], "Turn off display after");
  EXPECT_EQ(written["functions"][0]["labels"], json({"15 minutes", "2 minutes"}));
  // Taken while the settings are still in the registry, to compare with after it has been emptied.
  const json expected = RunJson({"commands"})["commands"];

  ResetRegistry();
  std::filesystem::remove_all(registry());
  std::filesystem::create_directories(registry());
  // The emptied registry gets the sample's power settings back before the import, but none of the
  // settings made above.
  ASSERT_EQ(Run({"reg", "import", SamplePath("registry/os-power.reg")}).code, 0);
  // Guards the test itself: if the commands were already equal here, the final comparison would
  // prove nothing about the import.
  EXPECT_NE(RunJson({"commands"})["commands"], expected);
  json imported = RunJson({"import-scheme", file, "--apply"});
  EXPECT_EQ(imported["imported"], 15);
  // Covers function 7 too, which was set for all schemes, so the exported file must carry such
  // values as well.
  EXPECT_EQ(RunJson({"commands"})["commands"], expected);
}

TEST_F(CliTest, ASchemeFileWithAnyProblemImportsNothingAndListsEach) {
  const std::string good = (dir() / "good.json").string();
  ASSERT_EQ(Run({"export-scheme", "0", "-o", good}).code, 0);
  json file = json::parse(ReadWholeFile(good));
  // Four functions are spoiled in four different ways, so that one run shows whether checking goes
  // on after the first problem.
  file["functions"][0]["values"] = {1, 300};  // 1: no choice of AC
  file["functions"][1]["id"] = 77;            // no such function
  file["functions"][2]["labels"] = {"off"};   // function 15: value 1 is "on", a warning
  file["functions"][3]["values"] = {0};       // function 3 has two parameters
  const std::string bad = (dir() / "bad.json").string();
  WriteWholeFile(bad, file.dump());
  const std::string before = Snapshot();
  json doc = RunJson({"import-scheme", bad}, 1);
  std::vector<std::string> problems = doc["problems"];
  // The problems come in file order and name the position in the file, counted from 0, and the
  // function number where it is known.
  ASSERT_EQ(problems.size(), 3u) << doc.dump(1);
  EXPECT_NE(problems[0].find("functions[0] (function 1): \"1\" is no choice of AC"),
            std::string::npos);
  EXPECT_NE(problems[1].find("functions[1]: the data files have no function 77"),
            std::string::npos);
  EXPECT_NE(problems[2].find("functions[3] (function 3): \"values\" must hold 2 values"),
            std::string::npos);
  // A label that disagrees with its value is listed apart from the problems.
  ASSERT_EQ(doc["warnings"].size(), 1u) << doc.dump(1);
  EXPECT_NE(doc["warnings"][0].get<std::string>().find(
                "functions[2] (function 15): on/off label \"off\""),
            std::string::npos);
  EXPECT_EQ(before, Snapshot());

  WriteWholeFile(bad, "{\"format\": \"something else\"}");
  // JSON of another format is reported as one problem; for text that is no JSON at all, only the
  // exit code is checked.
  EXPECT_EQ(RunJson({"import-scheme", bad}, 1)["problems"].size(), 1u);
  WriteWholeFile(bad, "not json");
  EXPECT_EQ(Run({"import-scheme", bad}).code, 1);
  EXPECT_EQ(before, Snapshot());
}

// A data-file author's loop: edit a copy, preview it in place, check it.
TEST_F(CliTest, DataPreviewsADirectoryAsTheLibraryReadsIt) {
  // The edits go to a copy, so the samples that other tests read stay unchanged.
  const std::filesystem::path preview = dir() / "preview";
  std::filesystem::create_directories(preview);
  for (const char* folder : {"data", "en-US"}) {
    std::filesystem::copy(SamplePath(folder), preview / folder,
                          std::filesystem::copy_options::recursive);
  }
  // Replaces the first occurrence only. The assertion catches a text that is no longer in the
  // sample, but it leaves just this lambda: the test is marked as failed and carries on.
  auto edit = [](const std::filesystem::path& file, const std::string& from,
                 const std::string& to) {
    std::string text = ReadWholeFile(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    WriteWholeFile(file, text.replace(at, from.size(), to));
  };
  // The equals sign is part of the searched text, so entries such as FunctionName10 do not match.
  edit(preview / "en-US" / "ZELStrings.ini", "FunctionName1=Turn off display after",
       "FunctionName1=Screen off after");
  edit(preview / "data" / "data.ini", "ACOption0=60", "ACOption0=45");
  const std::string data = preview.string();

  EXPECT_EQ(RunJson({"--data", data, "functions"})["functions"][0]["name"], "Screen off after");
  // Without --data the same command still gives the old name, so the preview changes nothing
  // outside its own run.
  EXPECT_EQ(RunJson({"functions"})["functions"][0]["name"], "Turn off display after");
  json show = RunJson({"--data", data, "show", "1"});
  // The edited first AC choice, 45 in place of 60, is what the command now offers.
  EXPECT_EQ(show["choices"][0]["values"][0], 45) << show.dump(1);
  EXPECT_EQ(RunJson({"--data", data, "check"})["directory"], data);

  // A mistake shows in check of the preview, not in the library's own.
  edit(preview / "data" / "data.ini", "ACOption1=120", "ACOption1=45");
  // The first two AC choices are now both 45, which check counts as one error and answers with
  // exit code 1.
  json checked = RunJson({"--data", data, "check"}, 1);
  EXPECT_EQ(checked["error_count"], 1) << checked.dump(1);
  EXPECT_EQ(RunJson({"check"})["error_count"], 0);

  const std::string before = Snapshot();
  // Preview data can be read but not used to store a value: set is refused as a usage error, like
  // a directory that does not exist, and the registry stays as it was.
  EXPECT_EQ(Run({"--data", data, "set", "1", "1 minute", "1 minute"}).code, 2);
  EXPECT_EQ(Run({"--data", (dir() / "none").string(), "functions"}).code, 2);
  EXPECT_EQ(before, Snapshot());
}

TEST_F(CliTest, ResetAndDiffRefuseWhatTheyCannotDo) {
  // Reset wants either a function or --all, not neither and not both; diff takes one scheme or all
  // of them. Function 99 and scheme 9 do not exist. All are usage errors and must leave the
  // registry alone.
  const std::vector<std::vector<std::string>> usage = {
      {"reset"},
      {"reset", "1", "--all"},
      {"reset", "99"},
      {"reset", "1", "--scheme", "9"},
      {"diff", "--scheme", "0", "--all-schemes"},
  };
  const std::string before = Snapshot();
  for (const auto& args : usage) {
    CliResult r = Run(args);
    EXPECT_EQ(r.code, 2) << r;
  }
  EXPECT_EQ(before, Snapshot());
}

}  // namespace
}  // namespace dezodi::testing
