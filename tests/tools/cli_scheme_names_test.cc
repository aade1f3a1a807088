// Schemes named by number, GUID or friendly name wherever a command takes a
// scheme.
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

// Gives the commands that take a scheme the same scheme spelled as a number, a GUID and a friendly
// name, and checks which number each answer reports. Every command runs through the CliTest
// fixture, and its JSON document is compared with the expected scheme. Names match in any letter
// case and GUIDs with or without braces. A spelling that fits no scheme, or more than one, ends
// with exit code 2 and an error that lists schemes to choose from.
TEST_F(CliTest, ASchemeIsNamedByNumberGuidOrName) {
  const struct {
    const char* text;
    int scheme;
  } cases[] = {
      {"2", 2},
      {"Power saver", 1},
      {"power SAVER", 1},
      {"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", 2},
      {"{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}", 2},
      {"Quiet", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RunJson({"status", "--scheme", c.text})["scheme"], c.scheme);
    const std::string file = (dir() / "scheme.json").string();
    EXPECT_EQ(RunJson({"export-scheme", c.text, "-o", file})["scheme"], c.scheme);
    // Wine's power library stores no active scheme.
    if (kOnWindows) continue;
    EXPECT_EQ(RunJson({"set-active", c.text})["scheme"], c.scheme);
    EXPECT_EQ(RunJson({"active-scheme"})["scheme"], c.scheme);
  }
  // The GUID here differs from High performance's only in its last digit, so a near match must not
  // count. The single error also has to list the schemes that do exist.
  for (const char* unknown : {"Nope", "7", "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635d"}) {
    SCOPED_TRACE(unknown);
    ASSERT_EQ(RunJson({"set-active", unknown}, 2)["errors"].size(), 1u);
    json doc = RunJson({"status", "--scheme", unknown}, 2);
    ASSERT_EQ(doc["errors"].size(), 1u) << doc.dump(1);
    EXPECT_NE(doc["errors"][0].get<std::string>().find("2 \"High performance\""), std::string::npos)
        << doc.dump(1);
  }
}

TEST_F(CliTest, ANameInTheUserLanguageOrInEnglishNamesTheScheme) {
  if (kOnWindows) GTEST_SKIP() << "the scheme names in other languages are the POSIX build's own";
  const std::map<std::string, std::string> german = {{"LC_ALL", "de_DE.UTF-8"}};
  // The literal is split because a hex escape takes in every hex digit after it: the "c" that
  // follows would otherwise become part of \xB6.
  EXPECT_EQ(RunJson({"set-active",
                     "h\xC3\xB6"
                     "chstleistung"},
                    0, german)["scheme"],
            2);
  EXPECT_EQ(RunJson({"set-active", "Balanced"}, 0, german)["scheme"], 0);
}

TEST_F(CliTest, ANameOfMoreThanOneSchemeIsAnErrorListingThem) {
  const std::string reg = (dir() / "twin.reg").string();
  // Scheme 4 gets the name "quiet", which equals scheme 3's "Quiet" once letter case is ignored.
  WriteWholeFile(reg,
                 "Windows Registry Editor Version 5.00\n\n"
                 "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes\\"
                 "11111111-2222-3333-4444-555555555555]\n\"FriendlyName\"=\"quiet\"\n\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Varek Corporation\\VarekPowerCfg\\PowerSchemes\\"
                 "4]\n\"SchemeGUID\"=\"11111111-2222-3333-4444-555555555555\"\n");
  ASSERT_EQ(Run({"reg", "import", reg}).code, 0);
  const std::string before = Snapshot();
  EXPECT_EQ(Run({"set-active", "Quiet"}).code, 2);
  json doc = RunJson({"status", "--scheme", "Quiet"}, 2);
  ASSERT_EQ(doc["errors"].size(), 1u) << doc.dump(1);
  const std::string error = doc["errors"][0];
  EXPECT_NE(error.find("names more than one scheme: 3 \"Quiet\", 4 \"quiet\""), std::string::npos)
      << error;
  EXPECT_EQ(before, Snapshot());
  // The number still tells the twins apart.
  EXPECT_EQ(RunJson({"status", "--scheme", "4"})["scheme"], 4);
}

}  // namespace
}  // namespace dezodi::testing
