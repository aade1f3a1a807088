// Every reading command over stored states and data directories that the
// README's path never meets: none may end in an unexpected error, and a
// function without values says why.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Removes every line of `text` that holds `needle`.
std::string WithoutLines(const std::string& text, const std::string& needle) {
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts: end becomes text.size(), which also ends the
    // loop. The newline stays part of the line, so the kept text is byte for byte that of the
    // input.
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    if (line.find(needle) == std::string::npos) kept += line;
    start = end;
  }
  return kept;
}

// Removes the sections [Default...] of a data file.
std::string WithoutDefaultSections(const std::string& text) {
  std::string kept;
  bool in_default = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    // Only a line starting with '[' changes the state, so a dropped section runs from its own
    // header to the next one. With "[Default1]", "a=1", "[Other]", the first two lines go and the
    // third stays; lines ahead of the first header are kept.
    if (!line.empty() && line[0] == '[') in_default = line.rfind("[Default", 0) == 0;
    if (!in_default) kept += line;
    start = end;
  }
  return kept;
}

// Starts each test unseeded, so that a test decides for itself what the registry holds: nothing,
// the whole sample, or the sample with lines taken out.
class OddStateTest : public CliTest {
 protected:
  void SetUp() override {
    // Comes before the base SetUp, so that the setting is in place when that runs.
    set_seeded(false);
    CliTest::SetUp();
  }

 public:
  void Seed(const std::string& reg_text) {
    const fs::path file = dir() / "seed.reg";
    WriteWholeFile(file, reg_text);
    // Goes through the tool's own import, so the state is one the tool itself stored. A failed
    // ASSERT leaves only Seed: the test counts as failed, but its caller goes on.
    CliResult r = Run({"reg", "import", file.string()});
    ASSERT_EQ(r.code, 0) << r;
  }

  std::string SampleReg() { return ReadWholeFile(SamplePath("registry/os-power.reg")); }

  // A copy of the sample data directory, for --data.
  std::string DataCopy() {
    // The name is fixed and fs::copy throws on a file that is already there, so one test directory
    // takes one copy at a time; a second call needs the first copy removed.
    const fs::path copy = dir() / "data-copy";
    fs::create_directories(copy);
    for (const char* part : {"data", "en-US", "de-DE", "ja-JP"})
      fs::copy(SamplePath(part), copy / part, fs::copy_options::recursive);
    return copy.string();
  }
};

struct OddState {
  const char* name;
  // Sets the state up; answers the arguments every command gets before its own.
  std::function<std::vector<std::string>(OddStateTest&)> set_up;
};

// Crosses 6 states with 16 commands and runs each pair twice, as text and as JSON. What a command
// reports about a state is left open; the test asks only for an ordinary exit code, readable JSON
// and no "unexpected error".
TEST_F(OddStateTest, NoReadingCommandFailsUnexpectedlyOnAnyState) {
  const std::vector<OddState> states = {
      {"empty registry", [](OddStateTest&) { return std::vector<std::string>{}; }},
      {"OS data without names",
       [](OddStateTest& t) {
         // Only the value lines holding FriendlyName go; the keys and their other values are still
         // imported.
         t.Seed(WithoutLines(t.SampleReg(), "FriendlyName"));
         return std::vector<std::string>{};
       }},
      {"no machine-wide values",
       [](OddStateTest& t) {
         t.Seed(t.SampleReg());
         return std::vector<std::string>{};
       }},
      {"no defaults",
       [](OddStateTest& t) {
         t.Seed(t.SampleReg());
         const std::string data = t.DataCopy();
         const fs::path ini = fs::path(data) / "data" / "data.ini";
         WriteWholeFile(ini, WithoutDefaultSections(ReadWholeFile(ini)));
         return std::vector<std::string>{"--data", data};
       }},
      {"missing strings file",
       [](OddStateTest& t) {
         t.Seed(t.SampleReg());
         const std::string data = t.DataCopy();
         // Removed for all three copied languages, so none of them can stand in for another.
         for (const char* language : {"en-US", "de-DE", "ja-JP"})
           fs::remove(fs::path(data) / language / "ZELStrings.ini");
         return std::vector<std::string>{"--data", data};
       }},
      {"missing data file",
       [](OddStateTest& t) {
         t.Seed(t.SampleReg());
         const std::string data = t.DataCopy();
         fs::remove(fs::path(data) / "data" / "data.ini");
         return std::vector<std::string>{"--data", data};
       }},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"functions"},
      {"functions", "--scheme", "0", "--force"},
      {"show", "1"},
      {"show", "1", "--scheme", "0", "--force"},
      {"get", "1", "--scheme", "0", "--force"},
      {"get", "1", "--user", "--scheme", "0", "--force"},
      {"defaults", "1", "--scheme", "0", "--force"},
      {"commands", "--scheme", "0", "--force"},
      {"schemes"},
      {"active-scheme"},
      {"status"},
      {"status", "--scheme", "0", "--force"},
      {"diff", "--scheme", "0", "--force"},
      {"diff", "--all", "--scheme", "0", "--force"},
      {"export-scheme", "0", "--force", "-o", "exported.json"},
      {"check"},
  };
  for (const OddState& state : states) {
    Reseed();
    std::error_code ec;
    // Clears the last state's copy for DataCopy. In the states that made none there is nothing to
    // remove, which is no error; the error_code overload keeps a real failure from throwing here.
    fs::remove_all(dir() / "data-copy", ec);
    const std::vector<std::string> before = state.set_up(*this);
    for (const auto& command : commands) {
      // The state's arguments go first because --data is an option of the tool and stands before
      // the command's name.
      std::vector<std::string> args = before;
      args.insert(args.end(), command.begin(), command.end());
      for (auto& a : args) {
        // The table holds a bare name, as the test directory is known only at run time; the full
        // path keeps the export out of the working directory.
        if (a == "exported.json") a = (dir() / "exported.json").string();
      }
      // Built from the table's command, not from args, so a failure names the state and command
      // without the temporary paths.
      std::string shown = state.name;
      for (const auto& a : command) shown += " " + a;
      SCOPED_TRACE(shown);
      CliResult text = Run(args);
      // These codes are the tool's own answers, refusals included. A crash falls outside them:
      // WaitProcess gives 128 plus the signal, 139 for signal 11.
      EXPECT_TRUE(text.code == 0 || text.code == 1 || text.code == 2) << text;
      EXPECT_EQ(text.err.find("unexpected error"), std::string::npos) << text;
      args.insert(args.begin(), "--json");
      CliResult doc_run = Run(args);
      // With exceptions off, a parse error gives a discarded value, so the check below can fail
      // with the run's output instead of a bare exception.
      const json doc = json::parse(doc_run.out, nullptr, /*allow_exceptions=*/false);
      ASSERT_FALSE(doc.is_discarded()) << doc_run;
      // Asking for JSON may change the form of the answer but not its exit code.
      EXPECT_EQ(doc_run.code, text.code) << doc_run;
      // Searches the whole document as text, so the message is found in whichever field it stands.
      EXPECT_EQ(doc.dump().find("unexpected error"), std::string::npos) << doc.dump(1);
    }
  }
}

// Without FriendlyName lines the values of scheme 0 cannot be looked up. The run still succeeds:
// the functions show as none, and the cause comes once rather than once per function.
TEST_F(OddStateTest, AFunctionWithoutValuesIsShownAsNoneWithTheCauseOnce) {
  Seed(WithoutLines(SampleReg(), "FriendlyName"));
  CliResult text = Run({"status", "--scheme", "0"});
  EXPECT_EQ(text.code, 0) << text;
  EXPECT_NE(text.out.find("(none)"), std::string::npos) << text;
  // One warning for all functions, naming the scheme without a name.
  size_t warnings = 0;
  // Stepping one past each match makes the next search find a later one; the loop ends when find
  // gives npos.
  for (size_t at = 0; (at = text.err.find("warning:", at)) != std::string::npos; ++at) ++warnings;
  EXPECT_EQ(warnings, 1u) << text;
  EXPECT_NE(text.err.find("gives no name for scheme 0"), std::string::npos) << text;

  json doc = RunJson({"status", "--scheme", "0"});
  ASSERT_TRUE(doc["functions"].is_array()) << doc.dump(1);
  // Missing values are null in JSON, not 0, since 0 is a real value: it stands for "Never".
  EXPECT_TRUE(doc["functions"][0]["current"].is_null()) << doc.dump(1);
  EXPECT_TRUE(doc["functions"][0]["source"].is_null()) << doc.dump(1);
  ASSERT_EQ(doc["warnings"].size(), 1u) << doc.dump(1);
}

TEST_F(OddStateTest, AFunctionWithoutItsDefaultSectionIsNamedWithTheFile) {
  Seed(SampleReg());
  const std::string data = DataCopy();
  const fs::path ini = fs::path(data) / "data" / "data.ini";
  // The names and the registry stay whole, so the missing default is the only thing left to warn
  // about.
  WriteWholeFile(ini, WithoutDefaultSections(ReadWholeFile(ini)));
  json doc = RunJson({"--data", data, "show", "1", "--scheme", "0"});
  ASSERT_EQ(doc["warnings"].size(), 1u) << doc.dump(1);
  EXPECT_NE(doc["warnings"][0].get<std::string>().find("has no section [Default1]"),
            std::string::npos)
      << doc.dump(1);
}

}  // namespace
}  // namespace dezodi::testing
