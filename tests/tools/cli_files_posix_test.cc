// ini: the library's profile reader, run through the tool.
#include <string>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

TEST_F(CliTest, IniShowsWhatTheProfileReaderReturns) {
  const std::string data = SamplePath("data/data.ini");
  CliResult text = Run({"ini", data, "Function1", "ACLabel3"});
  EXPECT_EQ(text.code, 0) << text;
  EXPECT_EQ(text.out, "MIN_10\n");

  json doc = RunJson({"ini", data, "function1", "aclabel3", "--size", "4"});
  EXPECT_EQ(doc["returned"], 3);  // cut to the buffer, terminator included
  EXPECT_EQ(doc["text"], "MIN");
  doc = RunJson({"ini", data, "Function1", "Missing", "--default", "dflt"});
  EXPECT_EQ(doc["returned"], 4);
  EXPECT_EQ(doc["text"], "dflt");
  doc = RunJson({"ini", data, "Function1", "ACOption6", "--int"});
  EXPECT_EQ(doc["returned"], 1800);
  doc = RunJson({"ini", data, "Function1", "Missing", "--int", "--default", "-1"});
  EXPECT_EQ(doc["returned"], 4294967295u);
  doc = RunJson({"ini", SamplePath("ja-JP/ZELStrings.ini"), "Label", "NEVER"});
  EXPECT_EQ(doc["text"], "\xE3\x81\xAA\xE3\x81\x97");  // "なし", from a UTF-16 file
  CliResult missing = Run({"ini", (dir() / "none.ini").string(), "S", "K", "--default", "x"});
  EXPECT_EQ(missing.out, "x\n") << missing;
}

}  // namespace
}  // namespace dezodi::testing
