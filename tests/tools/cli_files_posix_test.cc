// ini and check: the library's profile reader and the data-file checker,
// run through the tool.
#include <string>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

// Runs the tool's ini and check commands as child processes and compares their exit status, text
// and JSON with data files whose content is known. One test reads single entries; the other
// expects no problems in the samples, then builds a broken data directory inside the test's own
// directory and looks up the expected problems by file, line and words. RunJson adds --json and
// checks the exit status itself, so a run that should fail has to pass 1 as the expected code.
TEST_F(CliTest, IniShowsWhatTheProfileReaderReturns) {
  const std::string data = SamplePath("data/data.ini");
  CliResult text = Run({"ini", data, "Function1", "ACLabel3"});
  EXPECT_EQ(text.code, 0) << text;
  EXPECT_EQ(text.out, "MIN_10\n");

  // Lower-case names still find the section and key. One of the 4 places goes to the terminator,
  // so MIN_10 comes back as MIN and returned is 3.
  json doc = RunJson({"ini", data, "function1", "aclabel3", "--size", "4"});
  EXPECT_EQ(doc["returned"], 3);  // cut to the buffer, terminator included
  EXPECT_EQ(doc["text"], "MIN");
  doc = RunJson({"ini", data, "Function1", "Missing", "--default", "dflt"});
  EXPECT_EQ(doc["returned"], 4);
  EXPECT_EQ(doc["text"], "dflt");
  doc = RunJson({"ini", data, "Function1", "ACOption6", "--int"});
  EXPECT_EQ(doc["returned"], 1800);
  // The integer comes back as an unsigned 32-bit value, so the default -1 reads as 2^32 - 1 =
  // 4294967295.
  doc = RunJson({"ini", data, "Function1", "Missing", "--int", "--default", "-1"});
  EXPECT_EQ(doc["returned"], 4294967295u);
  doc = RunJson({"ini", SamplePath("ja-JP/ZELStrings.ini"), "Label", "NEVER"});
  EXPECT_EQ(doc["text"], "\xE3\x81\xAA\xE3\x81\x97");  // "なし", from a UTF-16 file
  // A file that does not exist behaves like a missing key: the default is printed.
  CliResult missing = Run({"ini", (dir() / "none.ini").string(), "S", "K", "--default", "x"});
  EXPECT_EQ(missing.out, "x\n") << missing;
}

TEST_F(CliTest, CheckPassesTheSamplesAndNamesTheLinesOfProblems) {
  CliResult ok = Run({"check"});
  EXPECT_EQ(ok.code, 0) << ok;
  EXPECT_NE(ok.out.find("no problems found"), std::string::npos) << ok;
  EXPECT_EQ(RunJson({"check", "--dir", std::string(DEZODI_SAMPLES_DIR)})["count"], 0);

  const std::filesystem::path bad = dir() / "bad";
  std::filesystem::create_directories(bad / "data");
  std::filesystem::create_directories(bad / "en-US");
  // The checks below name these line numbers, so adding or removing a line here means renumbering
  // them.
  WriteWholeFile(bad / "data" / "data.ini",
                 "[Function1]\n"    // 1
                 "Enable=1\n"       // 2
                 "Type=2\n"         // 3
                 "ACCount=2\n"      // 4
                 "ACLabel0=ONE\n"   // 5
                 "ACOption0=1\n"    // 6
                 "DCCount=0\n"      // 7
                 "[Function2]\n"    // 8
                 "Enable=0\n"       // 9
                 "[Function3]\n"    // 10
                 "Enable=1\n"       // 11
                 "Type=7\n"         // 12
                 "[Default1]\n"     // 13
                 "Param0=5\n"       // 14
                 "Param1=0\n"       // 15
                 "[Command1]\n"     // 16
                 "Count=1\n"        // 17
                 "Id0=10\n"         // 18
                 "Param01=2\n"      // 19
                 "[Function1]\n");  // 20
  WriteWholeFile(bad / "en-US" / "ZELStrings.ini", "[Function]\nFunctionName1=One\n[Label]\n");

  json doc = RunJson({"check", "--dir", bad.string()}, 1);
  std::vector<std::string> found;
  for (const auto& p : doc["problems"]) {
    found.push_back(p["file"].get<std::string>() + ":" +
                    (p["line"].is_null() ? "-" : std::to_string(p["line"].get<int>())) + ": " +
                    p["message"].get<std::string>());
  }
  auto has = [&](const std::string& prefix, const std::string& words) {
    for (const auto& f : found) {
      if (f.rfind(prefix, 0) == 0 && f.find(words) != std::string::npos) return true;
    }
    return false;
  };
  std::string all;
  for (const auto& f : found) all += f + "\n";
  EXPECT_TRUE(has("data/data.ini:4:", "ACLabel1 is missing")) << all;
  EXPECT_TRUE(has("data/data.ini:9:", "listed but not enabled")) << all;
  EXPECT_TRUE(has("data/data.ini:12:", "type 7")) << all;
  // ACCount=2 gives function 1 the choices 0 and 1, so 5 is too high; with DCCount=0 there is no
  // choice at all and even 0 is beyond them.
  EXPECT_TRUE(has("data/data.ini:14:", "Param0=5 is beyond the AC choices")) << all;
  EXPECT_TRUE(has("data/data.ini:15:", "Param1=0 is beyond the DC choices")) << all;
  EXPECT_TRUE(has("data/data.ini:19:", "Param01=2 is beyond the parameters")) << all;
  EXPECT_TRUE(has("data/data.ini:20:", "function 1 is listed again")) << all;
  EXPECT_TRUE(has("en-US/ZELStrings.ini:3:", "no ONE in section [Label]")) << all;
  // Only the count has to agree with the list; problems other than those looked up above do not
  // fail the test.
  EXPECT_EQ(doc["count"], found.size());

  CliResult text = Run({"check", "--dir", bad.string()});
  EXPECT_EQ(text.code, 1) << text;
  EXPECT_NE(text.out.find("data/data.ini:12: Function3: type 7"), std::string::npos) << text;
  EXPECT_NE(text.err.find("problems in the data files"), std::string::npos) << text;
}

}  // namespace
}  // namespace dezodi::testing
