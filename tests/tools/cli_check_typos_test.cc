// check: a misspelt key is named at its own line with the key meant, and
// what follows from the key it fails to give is not reported beside it;
// text in an encoding the file does not declare is named where it is.
#include <algorithm>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

// Checks clean. Lines:
//  1 [Function1]    5 ACLabel0   9 DCCount    13 DCOption1   17 [Command1]  22 Event0
//  2 Enable         6 ACOption0 10 DCLabel0   14 [Default1]  18 Count
//  3 Type           7 ACLabel1  11 DCOption0  15 Param0      19 Id0
//  4 ACCount        8 ACOption1 12 DCLabel1   16 Param1      20 Param00  21 Param01
const char kData[] =
    "[Function1]\nEnable=1\nType=2\nACCount=2\nACLabel0=ON\nACOption0=1\nACLabel1=OFF\n"
    "ACOption1=0\nDCCount=2\nDCLabel0=ON\nDCOption0=1\nDCLabel1=OFF\nDCOption1=0\n"
    "[Default1]\nParam0=1\nParam1=1\n"
    "[Command1]\nCount=1\nId0=10\nParam00=0\nParam01=1\nEvent0=3\n";
// Lines: 1 [Function]  2 FunctionName1  3 [Label]  4 ON  5 OFF
const char kStrings[] = "[Function]\nFunctionName1=Display\n[Label]\nON=On\nOFF=Off\n";

class CheckTyposTest : public CliTest {
 protected:
  // Every finding of `check` over a directory with these two files, as
  // "file:line: severity: message".
  std::vector<std::string> Findings(const std::string& name, const std::string& data,
                                    const std::string& strings) {
    const std::filesystem::path root = dir() / name;
    std::filesystem::create_directories(root / "data");
    std::filesystem::create_directories(root / "en-US");
    WriteWholeFile(root / "data" / "data.ini", data);
    WriteWholeFile(root / "en-US" / "ZELStrings.ini", strings);
    CliResult r = Run({"--json", "check", "--dir", root.string()});
    const json doc = json::parse(r.out, nullptr, /*allow_exceptions=*/false);
    EXPECT_FALSE(doc.is_discarded()) << r;
    std::vector<std::string> shown;
    if (doc.is_discarded()) return shown;
    for (const auto& p : doc["problems"]) {
      std::string where = p["file"].get<std::string>();
      // The Windows build names files with '\\'.
      std::replace(where.begin(), where.end(), '\\', '/');
      if (!p["line"].is_null()) where += ":" + std::to_string(p["line"].get<int>());
      shown.push_back(where + ": " + p["severity"].get<std::string>() + ": " +
                      p["message"].get<std::string>());
    }
    return shown;
  }
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

TEST_F(CheckTyposTest, AMisspeltKeyIsTheOneFindingAtItsLine) {
  struct Case {
    const char* name;
    std::string data;
    // The one finding: its start, and words in it.
    const char* where;
    const char* words;
  };
  const Case cases[] = {
      // A key with a default: nothing else is wrong, the typo is a warning.
      {"flag", Replace(kData, "Type=2\n", "Type=2\nFlga=1\n"), "data/data.ini:4: warning:",
       "[Function1] Flga: the library never reads it; did you mean Flag? Flag is missing"},
      {"event", Replace(kData, "Event0=3", "Evnt0=3"), "data/data.ini:22: warning:",
       "[Command1] Evnt0: the library never reads it; did you mean Event0?"},
      {"os-scheme", Replace(kData, "Param0=1\n", "Param0=1\nOSSchem0=2\n"),
       "data/data.ini:16: warning:",
       "[Default1] OSSchem0: the library never reads it; did you "
       "mean OSScheme0?"},
      // A missing option: its count's error and the default beyond the
      // choices follow from the typo and are left out.
      {"option", Replace(kData, "ACOption1=0", "ACOpton1=0"), "data/data.ini:8: error:",
       "[Function1] ACOpton1: the library never reads it; did you mean ACOption1? ACOption1 is "
       "missing, so the library reads its default (2 findings that follow from it left out)"},
      // A missing count: the choices it would read and the default beyond
      // them follow from it.
      {"count", Replace(kData, "ACCount=2", "ACCout=2"), "data/data.ini:4: error:",
       "[Function1] ACCout: the library never reads it; did you mean ACCount?"},
      // Present keys: an unread key near one of them is still named.
      {"present", Replace(kData, "Type=2\n", "Type=2\nTpye=1\n"), "data/data.ini:4: warning:",
       "[Function1] Tpye: the library never reads it; did you mean Type?"},
      // Beyond a count: unread, but no typo of anything.
      {"beyond-count", Replace(kData, "DCOption1=0\n", "DCOption1=0\nDCLabel7=ON\n"),
       "data/data.ini:14: warning:", "[Function1] DCLabel7: the library never reads it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> found = Findings(c.name, c.data, kStrings);
    ASSERT_EQ(found.size(), 1u) << Joined(found);
    EXPECT_EQ(found[0].rfind(c.where, 0), 0u) << found[0];
    EXPECT_NE(found[0].find(c.words), std::string::npos) << found[0];
  }
  // Far from every key: no guess.
  const std::vector<std::string> distant =
      Findings("distant", Replace(kData, "Type=2\n", "Type=2\nComment=x\n"), kStrings);
  ASSERT_EQ(distant.size(), 1u) << Joined(distant);
  EXPECT_EQ(distant[0].find("did you mean"), std::string::npos) << distant[0];
}

TEST_F(CheckTyposTest, TextInAnEncodingTheFileDoesNotDeclareIsNamedOnce) {
  // UTF-8 on line 4 of an 8-bit (code page 1252) file: that line, and what
  // each build shows.
  const std::vector<std::string> mixed =
      Findings("mixed", kData,
               "[Function]\nFunctionName1=K\xFChlung\n[Label]\nON=An (f\xC3\xBCr alle)\nOFF=Off\n");
  std::string at_line;
  for (const auto& f : mixed) {
    if (f.rfind("en-US/ZELStrings.ini:4: warning: holds UTF-8 inside 8-bit text", 0) == 0)
      at_line = f;
  }
  EXPECT_NE(at_line.find("\"\xC3\xBC\""), std::string::npos) << Joined(mixed);
  EXPECT_NE(at_line.find("\"\xC3\x83\xC2\xBC\""), std::string::npos) << Joined(mixed);

  // UTF-16LE without a byte order mark: said once, nothing about its texts.
  std::string unmarked;
  for (char ch : std::string(kStrings)) {
    unmarked.push_back(ch);
    unmarked.push_back('\0');
  }
  const std::vector<std::string> utf16 = Findings("utf16", kData, unmarked);
  ASSERT_EQ(utf16.size(), 1u) << Joined(utf16);
  EXPECT_NE(utf16[0].find("UTF-16 without a byte order mark"), std::string::npos) << utf16[0];
}

}  // namespace
}  // namespace dezodi::testing
