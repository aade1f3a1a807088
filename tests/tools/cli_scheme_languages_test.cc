// Scheme files and labels under any locale: a file's values are its truth,
// a label is understood in the current language or in English, ignoring
// case, and on/off are the two values of an on/off function everywhere.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

// Passed as the extra environment of a single Run, so the runs beside it keep their own language.
const std::map<std::string, std::string> kGerman = {{"LC_ALL", "de_DE.UTF-8"}};

// Stores 900 and 0, exports them in German, overwrites them with 60 and 60, then imports the file
// without the German locale. The labels in the file are German by then, so the import has to rest
// on the values.
TEST_F(CliTest, ASchemeFileWrittenInOneLanguageImportsInAnother) {
  if (kOnWindows) GTEST_SKIP() << "the locale picks the language on the POSIX build only";
  ASSERT_EQ(Run({"set", "1", "--scheme", "0", "15 minutes", "Never"}).code, 0);
  const std::string file = (dir() / "de.json").string();
  ASSERT_EQ(Run({"apply", "--scheme", "0"}).code, 0);
  ASSERT_EQ(Run({"export-scheme", "0", "-o", file}, kGerman).code, 0);
  const json written = json::parse(ReadWholeFile(file));
  EXPECT_EQ(written["language"], "de-DE");
  // Makes the stored values differ from the file's, so the last check can pass only if the import
  // wrote them.
  ASSERT_EQ(Run({"set", "1", "--scheme", "0", "1 minute", "1 minute"}).code, 0);
  json doc = RunJson({"import-scheme", file});
  EXPECT_TRUE(doc["errors"].empty()) << doc.dump(1);
  EXPECT_TRUE(doc["warnings"].empty()) << doc.dump(1);
  // Each function in the file has to be taken, not just the one checked below.
  EXPECT_EQ(doc["imported"], written["functions"].size()) << doc.dump(1);
  EXPECT_EQ(RunJson({"get", "1", "--scheme", "0", "--user"})["values"], json::array({900, 0}));
}

TEST_F(CliTest, ALabelIsTakenInTheCurrentLanguageOrEnglishIgnoringCase) {
  struct Case {
    std::vector<std::string> labels;
    std::map<std::string, std::string> env;
    uint32_t ac, dc;
  };
  // The first label is the AC value and the second the DC value, in seconds: "10 minutes" gives
  // 600 and "never" gives 0. Plain digits are taken as seconds already.
  std::vector<Case> cases = {
      {{"10 minutes", "never"}, {}, 600, 0},
      {{"10 MINUTES", "5 Minutes"}, {}, 600, 300},
      {{"600", "0"}, {}, 600, 0},
  };
  // Under the German locale both the German and the English words have to work.
  if (!kOnWindows) {
    cases.push_back({{"10 Minuten", "nie"}, kGerman, 600, 0});
    cases.push_back({{"10 minutes", "Never"}, kGerman, 600, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels[0] + " / " + c.labels[1]);
    std::vector<std::string> args = {"set", "1", "--scheme", "0"};
    args.insert(args.end(), c.labels.begin(), c.labels.end());
    CliResult r = Run(args, c.env);
    ASSERT_EQ(r.code, 0) << r;
    // Read back as numbers and without the case's locale, so the comparison does not depend on any
    // label.
    json got = RunJson({"get", "1", "--scheme", "0", "--user"});
    EXPECT_EQ(got["values"], json::array({c.ac, c.dc})) << got.dump(1);
  }
}

TEST_F(CliTest, AnOnOffFunctionTakesOnlyItsTwoValues) {
  for (const char* on : {"on", "ON", "1"}) {
    ASSERT_EQ(Run({"set", "15", "--scheme", "0", on}).code, 0) << on;
    EXPECT_EQ(RunJson({"get", "15", "--scheme", "0", "--user"})["values"], json::array({1}));
  }
  // Taken after the accepted runs, so it holds the stored 1 that each refused value below must
  // leave alone.
  const std::string before = Snapshot();
  // As 32 bits, -1 and 4294967295 are the same pattern, and neither may pass as "on"; nor is there
  // a rounding of 2 to 1, or a synonym such as "yes".
  for (const char* neither : {"-1", "2", "4294967295", "yes"}) {
    CliResult r = Run({"set", "15", "--scheme", "0", neither});
    EXPECT_EQ(r.code, 2) << neither << r;
    EXPECT_NE(r.err.find("neither on nor off"), std::string::npos) << r;
  }
  EXPECT_EQ(before, Snapshot());
}

class SchemeFileTest : public CliTest {
 protected:
  // An exported scheme 0 with `edit` applied to its document.
  std::string Exported(const std::function<void(json&)>& edit) {
    const std::string file = (dir() / "scheme.json").string();
    // EXPECT, because ASSERT cannot be used in a function that returns a value. The file name is
    // fixed, so a second call in one test replaces the first file.
    EXPECT_EQ(Run({"export-scheme", "0", "-o", file}).code, 0);
    json doc = json::parse(ReadWholeFile(file));
    edit(doc);
    WriteWholeFile(file, doc.dump(2));
    return file;
  }
};

// In function 1 "15 MINUTES" agrees with 900 when case is ignored, so it gives no warning;
// "nonsense" does not agree with 120, which gives the single warning, and 120 is stored all the
// same. Function 15 shows that the word "off" also works as a value and is stored as 0.
TEST_F(SchemeFileTest, TheValuesDecideAndAWrongLabelIsAWarning) {
  const std::string file = Exported([](json& doc) {
    // Functions are found by id, so their order in the file does not matter.
    for (json& f : doc["functions"]) {
      if (f["id"] == 1) {
        f["values"] = json::array({900, 120});
        f["labels"] = json::array({"15 MINUTES", "nonsense"});
      }
      if (f["id"] == 15) {
        f["values"] = json::array({"off"});
        f["labels"] = json::array({"Off"});
      }
    }
  });
  json doc = RunJson({"import-scheme", file});
  EXPECT_TRUE(doc["errors"].empty()) << doc.dump(1);
  ASSERT_EQ(doc["warnings"].size(), 1u) << doc.dump(1);
  EXPECT_NE(doc["warnings"][0].get<std::string>().find("DC label \"nonsense\""), std::string::npos)
      << doc.dump(1);
  EXPECT_EQ(RunJson({"get", "1", "--scheme", "0", "--user"})["values"], json::array({900, 120}));
  EXPECT_EQ(RunJson({"get", "15", "--scheme", "0", "--user"})["values"], json::array({0}));
}

TEST_F(SchemeFileTest, AFileForAnotherSchemeOrNotJsonImportsNothing) {
  // Only the number changes; the rest of the file still describes scheme 0, and the import must
  // refuse to choose between the two.
  const std::string moved = Exported([](json& doc) { doc["scheme"] = 1; });
  const std::string before = Snapshot();
  json doc = RunJson({"import-scheme", moved}, 2);
  ASSERT_EQ(doc["errors"].size(), 1u) << doc.dump(1);
  EXPECT_NE(doc["errors"][0].get<std::string>().find("is scheme 0 \"Balanced\", but its number "
                                                     "names scheme 1; --scheme says where it goes"),
            std::string::npos)
      << doc.dump(1);
  EXPECT_EQ(before, Snapshot());
  // The same file goes in once --scheme settles the target.
  EXPECT_EQ(RunJson({"import-scheme", moved, "--scheme", "1"})["scheme"], 1);

  const std::string broken = (dir() / "broken.json").string();
  WriteWholeFile(broken, "{\"format\": \"dezodi-scheme\",\n  \"version\": 1,\n  \"scheme\": 0 x}");
  // A new snapshot, since the import into scheme 1 has changed the store since the first.
  const std::string unchanged = Snapshot();
  CliResult r = Run({"import-scheme", broken});
  EXPECT_EQ(r.code, 1) << r;
  // Line and column count from 1: on the third line the 0 stands in column 13 and the stray x in
  // column 15.
  EXPECT_NE(r.err.find(broken + ":3:15: not JSON"), std::string::npos) << r;
  EXPECT_EQ(unchanged, Snapshot());
}

}  // namespace
}  // namespace dezodi::testing
