// check: the data-file checker run through the tool, one small data
// directory per finding.
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

// Checks clean; each case below changes one thing. Lines:
//  1 [Function1]    5 ACLabel0   9 DCCount    13 DCOption1   17 [Command1]  21 Param01
//  2 Enable         6 ACOption0 10 DCLabel0   14 [Default1]  18 Count
//  3 Type           7 ACLabel1  11 DCOption0  15 Param0      19 Id0
//  4 ACCount        8 ACOption1 12 DCLabel1   16 Param1      20 Param00
const char kData[] =
    "[Function1]\nEnable=1\nType=2\nACCount=2\nACLabel0=ON\nACOption0=1\nACLabel1=OFF\n"
    "ACOption1=0\nDCCount=2\nDCLabel0=ON\nDCOption0=1\nDCLabel1=OFF\nDCOption1=0\n"
    "[Default1]\nParam0=0\nParam1=1\n"
    "[Command1]\nCount=1\nId0=10\nParam00=0\nParam01=1\n";
// Lines: 1 [Function]  2 FunctionName1  3 [Label]  4 ON  5 OFF
const char kStrings[] = "[Function]\nFunctionName1=Display\n[Label]\nON=On\nOFF=Off\n";

// Correct for ASCII only, where each unit is the character followed by a zero byte: "[F" becomes
// 5B 00 46 00, after FF FE when `mark` is set.
std::string Utf16Le(const std::string& ascii, bool mark) {
  std::string bytes = mark ? "\xFF\xFE" : "";
  for (char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

// "file:line: severity: message", as the text output prints it.
std::string Shown(const json& p) {
  // A problem of the whole file has a null line and prints without the number, as "data/data.ini:
  // error: ...".
  std::string where = p["file"].get<std::string>();
  if (!p["line"].is_null()) where += ":" + std::to_string(p["line"].get<int>());
  return where + ": " + p["severity"].get<std::string>() + ": " + p["message"].get<std::string>();
}

// Adds a builder for throwaway library directories to the CLI fixture. Each call within a test
// uses its own name, which keeps the cases' files apart and lets a later run find the same
// directory again through dir().
class CliCheckTest : public CliTest {
 protected:
  // A library directory with these two files.
  std::string DataDir(const std::string& name, const std::string& data,
                      const std::string& strings) {
    // The two files go where the checker looks for them below --dir: data/data.ini and
    // en-US/ZELStrings.ini.
    const std::filesystem::path root = dir() / name;
    std::filesystem::create_directories(root / "data");
    std::filesystem::create_directories(root / "en-US");
    WriteWholeFile(root / "data" / "data.ini", data);
    WriteWholeFile(root / "en-US" / "ZELStrings.ini", strings);
    return root.string();
  }
};

// The baseline for the other tests: kData and kStrings must pass unchanged, or a finding in a
// modified copy could not be put down to the modification.
TEST_F(CliCheckTest, TheSamplesAndASmallCleanDirectoryPass) {
  // No --dir here, so this run covers the tool's own choice of directory.
  CliResult beside = Run({"check"});
  EXPECT_EQ(beside.code, 0) << beside;
  json samples = RunJson({"check", "--dir", std::string(DEZODI_SAMPLES_DIR)});
  EXPECT_EQ(samples["error_count"], 0) << samples.dump(2);

  CliResult clean = Run({"check", "--dir", DataDir("clean", kData, kStrings)});
  EXPECT_EQ(clean.code, 0) << clean;
  EXPECT_NE(clean.out.find("no problems found"), std::string::npos) << clean;
}

// Runs the checker once per case on a directory with one deviation and looks for a problem with
// the right place, severity and wording. Cases that should only warn are run a second time with
// --strict.
TEST_F(CliCheckTest, EachFindingNamesItsLineAndSeverity) {
  struct Case {
    const char* name;
    std::string data;
    std::string strings;
    // Compared as a prefix of the shown problem, so "data/data.ini: error:" does not match a
    // problem that carries a line number.
    const char* where;  // "file:line: severity:"
    // Looked for anywhere in the shown problem, so it can be just the telling part of the message.
    const char* words;
  };
  const std::string bom_first = "\xEF\xBB\xBF" + std::string(kData);
  const Case cases[] = {
      {"empty", "", kStrings, "data/data.ini: error:", "is empty"},
      {"utf16", Utf16Le(kData, true), kStrings,
       "data/data.ini:1: error:", "UTF-16LE with a byte order mark (FF FE)"},
      {"bom", bom_first, kStrings, "data/data.ini:1: error:",
       "byte order mark (EF BB BF) stands before the first header: the library lists function 0 "
       "instead of 1"},
      {"no-header", "; nothing here\n", kStrings,
       "data/data.ini: error:", "no [Function...] header line"},
      {"nan", Replace(kData, "ACOption1=0", "ACOption1=off"), kStrings,
       "data/data.ini:8: error:", "ACOption1=off is not a number: the library reads 0"},
      {"trailing", Replace(kData, "DCOption1=0", "DCOption1=0 s"), kStrings,
       "data/data.ini:13: error:", "the library reads 0 and ignores \" s\""},
      {"same-value", Replace(kData, "ACOption1=0", "ACOption1=1"), kStrings,
       "data/data.ini:8: error:", "ACOption1 has the value 1 of ACOption0"},
      {"no-equals", Replace(kData, "Param1=1", "Param1 1"), kStrings,
       "data/data.ini:16: error:", "\"Param1 1\" in [Default1] has no \"=\""},
      {"command-unread", std::string(kData) + "[Command9]\nCount=0\n", kStrings,
       "data/data.ini:22: warning:", "no function reads [Command9]"},
      {"default-unread", std::string(kData) + "[Default01]\nParam0=0\n", kStrings,
       "data/data.ini:22: warning:", "no function reads [Default01]"},
      {"no-command", Replace(kData, "[Command1]", "[Commands]"), kStrings,
       "data/data.ini:1: warning:", "no [Command1] section"},
      {"no-default", Replace(kData, "[Default1]", "[Defaults]"), kStrings,
       "data/data.ini:1: error:", "no [Default1] section"},
      {"dc-on-type1", Replace(Replace(kData, "Type=2", "Type=1"), "Param01=1", "Param01=0"),
       kStrings, "data/data.ini:9: warning:", "of type 1 (select on/off)"},
      {"empty-label-key", Replace(kData, "ACLabel1=OFF", "ACLabel1="), kStrings,
       "data/data.ini:7: error:", "ACLabel1 is empty"},
      {"empty-label-text", kData, Replace(kStrings, "OFF=Off", "OFF="),
       "en-US/ZELStrings.ini:5: error:", "[Label] OFF is empty"},
      {"missing-label", Replace(kData, "ACLabel1=OFF", "ACLabel1=GONE"), kStrings,
       "en-US/ZELStrings.ini:3: error:", "no GONE in section [Label]"},
      {"utf8-strings", kData, Replace(kStrings, "=Display", "=K\xC3\xBChlung"),
       "en-US/ZELStrings.ini:2: warning:", "UTF-8 without a byte order mark"},
      {"utf8-bom-strings", kData, "\xEF\xBB\xBF" + std::string(kStrings),
       "en-US/ZELStrings.ini:1: warning:", "loses \"[Function]\""},
      {"cp1252-strings", kData, Replace(kStrings, "=Display", "=K\xFChlung"),
       "en-US/ZELStrings.ini:2: warning:", "8-bit text beyond ASCII"},
      {"utf16-unmarked-strings", kData, Utf16Le(kStrings, false),
       "en-US/ZELStrings.ini: error:", "UTF-16 without a byte order mark"},
      {"unclosed", std::string(kData) + "[Function5\nEnable=1\nType=1\n", kStrings,
       "data/data.ini:22: error:", "\"[Function5\" has no closing \"]\""},
      {"count", Replace(kData, "ACCount=2", "ACCount=3"), kStrings,
       "data/data.ini:4: error:", "ACLabel2 is missing"},
      {"disabled", Replace(kData, "Enable=1", "Enable=0"), kStrings,
       "data/data.ini:2: warning:", "not enabled (Enable=0)"},
      {"type", Replace(kData, "Type=2", "Type=7"), kStrings,
       "data/data.ini:3: error:", "type 7 is neither"},
      {"default-beyond", Replace(kData, "Param0=0", "Param0=5"), kStrings,
       "data/data.ini:15: error:", "Param0=5 is beyond the AC choices"},
      {"command-beyond", Replace(kData, "Param01=1", "Param01=2"), kStrings,
       "data/data.ini:21: error:", "Param01=2 is beyond the parameters"},
      {"listed-again", std::string(kData) + "[Function1]\n", kStrings,
       "data/data.ini:22: error:", "function 1 is listed again"},
      {"key-again", Replace(kData, "Param1=1\n", "Param1=1\nParam0=1\n"), kStrings,
       "data/data.ini:17: error:", "[Default1] Param0 appears again (first at line 15)"},
  };
  for (const Case& c : cases) {
    // Names the case in the failure messages, since all cases share the same expectations below.
    SCOPED_TRACE(c.name);
    // Warnings alone leave the exit status 0; --strict fails on them.
    const bool error = std::string(c.where).find(": error:") != std::string::npos;
    // The severity in `where` decides the exit status: 1 for an error case, 0 for a warning case.
    json doc = RunJson({"check", "--dir", DataDir(c.name, c.data, c.strings)}, error ? 1 : 0);
    // Collects every problem, so that a failed expectation shows what the checker reported
    // instead.
    std::string all;
    bool found = false;
    for (const auto& p : doc["problems"]) {
      const std::string shown = Shown(p);
      all += shown + "\n";
      // One matching problem is enough; further findings caused by the same change do not fail the
      // case.
      found = found || (shown.rfind(c.where, 0) == 0 && shown.find(c.words) != std::string::npos);
    }
    EXPECT_TRUE(found) << c.where << " ... " << c.words << "\nfound:\n" << all;
    // Covers the whole directory: a warning case must not produce an error anywhere, even one
    // unrelated to the expected finding.
    EXPECT_EQ(doc["error_count"].get<int>() > 0, error) << all;
    if (!error) {
      // Uses the directory DataDir has already filled for this case, so only the --strict option
      // differs from the run above.
      CliResult strict = Run({"check", "--strict", "--dir", (dir() / c.name).string()});
      EXPECT_EQ(strict.code, 1) << strict;
    }
  }
}

// Checks the plain text form: where findings and the summary are printed, and the exit status for
// errors, for warnings alone and for an unusable --dir.
TEST_F(CliCheckTest, TextOutputAndExitStatus) {
  const std::string bad = DataDir("bad", Replace(kData, "Type=2", "Type=7"), kStrings);
  CliResult text = Run({"check", "--dir", bad});
  EXPECT_EQ(text.code, 1) << text;
  EXPECT_NE(text.out.find("data/data.ini:3: error: Function1: type 7"), std::string::npos) << text;
  // With errors the summary is expected on stderr while the finding itself is on stdout; the count
  // also decides between "1 error" and "0 warnings".
  EXPECT_NE(text.err.find("1 error, 0 warnings in the data files of"), std::string::npos) << text;

  const std::string warned =
      DataDir("warned", Replace(kData, "[Command1]", "[Commands]"), kStrings);
  CliResult lenient = Run({"check", "--dir", warned});
  EXPECT_EQ(lenient.code, 0) << lenient;
  // With warnings alone the status is 0 and the summary is expected on stdout instead.
  EXPECT_NE(lenient.out.find("0 errors, 1 warning"), std::string::npos) << lenient;

  // A directory that was never created must give status 1 and a message, not count as one without
  // problems.
  CliResult missing = Run({"check", "--dir", (dir() / "none").string()});
  EXPECT_EQ(missing.code, 1) << missing;
  EXPECT_NE(missing.err.find("none: no such directory"), std::string::npos) << missing;
  // An existing path that is a file gets a message of its own, different from the one for a
  // missing directory.
  CliResult file = Run({"check", "--dir", bad + "/data/data.ini"});
  EXPECT_EQ(file.code, 1) << file;
  EXPECT_NE(file.err.find("not a directory"), std::string::npos) << file;
}

}  // namespace
}  // namespace dezodi::testing
