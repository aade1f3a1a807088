// reg import and reg export through the tool: the sample registry, strict
// and lenient imports, and regedit's own files coming back.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "registry/registry_paths.h"
#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

const char kMalformed[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\CliTest]\n"
    "\"first\"=dword:00000001\n"
    "\"second\"=dword:1234567890\n"
    "\"third\"=\"3\"\n";

TEST_F(CliTest, AMalformedFileImportsNothingAndNamesItsLine) {
  WriteWholeFile(dir() / "bad.reg", kMalformed);
  const std::string file = (dir() / "bad.reg").string();
  CliResult r = Run({"reg", "import", file});
  EXPECT_EQ(r.code, 1) << r;
  EXPECT_NE(r.err.find("bad.reg: line 5: "), std::string::npos) << r;
  EXPECT_NE(r.err.find("nothing imported"), std::string::npos) << r;
  CliResult exported = Run({"reg", "export", "HKEY_CURRENT_USER\\Software\\CliTest"});
  // The export fails because the key does not exist: even "first", which stands before the bad
  // line, was not stored.
  EXPECT_EQ(exported.code, 1) << exported;

  json doc = RunJson({"reg", "import", file}, 1);
  EXPECT_EQ(doc["error_line"], 5);
  EXPECT_EQ(doc["imported"], false);

  // Lenient: as regedit, the bad line is skipped and the rest imported.
  doc = RunJson({"reg", "import", "--lenient", file});
  // "first" and "third" are counted; "second" is the one skipped entry.
  EXPECT_EQ(doc["imported_values"], 2);
  ASSERT_EQ(doc["skipped"].size(), 1u);
  EXPECT_NE(doc["skipped"][0].get<std::string>().find("line 5"), std::string::npos);
  exported = Run({"reg", "export", "HKEY_CURRENT_USER\\Software\\CliTest"});
  EXPECT_EQ(exported.out,
            "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\CliTest]\n"
            "\"first\"=dword:00000001\n\"third\"=\"3\"\n\n")
      << exported;
}

TEST_F(CliTest, ExportWritesRegeditsFileOrUtf8Text) {
  const std::string key = std::string("HKEY_LOCAL_MACHINE\\") + paths::kSchemeBase + "\\3";
  CliResult text = Run({"reg", "export", key});
  EXPECT_EQ(text.code, 0) << text;
  EXPECT_EQ(text.out, "Windows Registry Editor Version 5.00\n\n[" + key +
                          "]\n\"SchemeGUID\"=\"5d3e9a41-7c2b-4f86-a0d4-3b91c6e8f270\"\n\n");
  // With JSON output the same export text arrives as one string, so both forms must agree to the
  // byte.
  json doc = RunJson({"reg", "export", key});
  EXPECT_EQ(doc["text"], text.out);

  const std::string file = (dir() / "out.reg").string();
  CliResult written = Run({"reg", "export", key, "-o", file});
  EXPECT_EQ(written.code, 0) << written;
  std::string bytes = ReadWholeFile(file);
  ASSERT_GE(bytes.size(), 4u);
  // A file written with -o is UTF-16 little-endian: the mark FF FE, then 'W' with a zero byte. The
  // length 4 is given because the literal holds a zero, at which a plain C string would end.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFEW\0", 4));
  // This is CR LF in UTF-16; the text on standard output has a bare line feed.
  EXPECT_NE(bytes.find(std::string("\r\0\n\0", 4)), std::string::npos);

  // The file comes back as it went out.
  std::filesystem::create_directories(dir() / "other");
  // The import goes into an empty store, so the second export can hold nothing but what the file
  // carried.
  CliResult again =
      Run({"--registry", (dir() / "other").string(), "reg", "import", file}, {}, false);
  EXPECT_EQ(again.code, 0) << again;
  const std::string file2 = (dir() / "out2.reg").string();
  Run({"--registry", (dir() / "other").string(), "reg", "export", key, "-o", file2}, {}, false);
  EXPECT_EQ(ReadWholeFile(file2), bytes);

  CliResult missing = Run({"reg", "export", "HKEY_CURRENT_USER\\Nothing\\Here"});
  EXPECT_EQ(missing.code, 1) << missing;
  CliResult other_root = Run({"reg", "export", "HKEY_CLASSES_ROOT\\.reg"});
  EXPECT_EQ(other_root.code, 1) << other_root;
  EXPECT_NE(other_root.err.find("only HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER"), std::string::npos)
      << other_root;
}

// Sorting removes the order but keeps duplicates, so a lost or doubled line still shows. The split
// is at the byte '\n'; in a UTF-16 file the zero half of a line feed therefore begins the next
// piece, in both files alike.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// regedit's exports import; exported again they are the same file, except
// that the store orders '[' after the letters where Wine orders it before
// (then only the order of the lines differs).
TEST_F(CliTest, RegeditsOwnExportsImportAndComeBack) {
  // key is what gets exported after file is imported. regedit4 asks for the older format, and
  // same_order chooses between comparing bytes and comparing sorted lines.
  struct Case {
    const char* file;
    const char* key;
    bool regedit4;
    bool same_order;
  };
  const Case kCases[] = {
      {"hklm-export.reg", "HKEY_LOCAL_MACHINE\\Software\\RegConfTest\\export", false, true},
      {"hklm-export-by-64bit-regedit.reg",
       "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\RegConfTest\\export", false, true},
      {"hklm-export-regedit4-wow6432node.reg",
       "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\RegConfTest", true, true},
      {"hkcu-export-nested-only.reg", "HKEY_CURRENT_USER\\Software\\RegConfTest\\export\\nested",
       false, true},
      {"hkcu-export.reg", "HKEY_CURRENT_USER\\Software\\RegConfTest\\export", false, false},
      {"reg-exe-export.reg", "HKEY_CURRENT_USER\\Software\\RegConfTest\\export", false, false},
      {"hkcu-export-regedit4.reg", "HKEY_CURRENT_USER\\Software\\RegConfTest\\export", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    // A registry per file keeps the cases apart: the last three export the same key, and leftovers
    // of one would show up in the next.
    std::filesystem::path registry = dir() / (std::string("r-") + c.file);
    std::filesystem::create_directories(registry);
    const std::vector<std::string> base = {"--registry", registry.string(), "reg"};
    // Puts the registry option and "reg" before the subcommand's own arguments.
    auto with = [&](std::vector<std::string> rest) {
      std::vector<std::string> args = base;
      args.insert(args.end(), rest.begin(), rest.end());
      return args;
    };
    const std::string source = RegConformance("exports/") + c.file;
    CliResult imported = Run(with({"import", source}), {}, false);
    ASSERT_EQ(imported.code, 0) << imported;
    const std::string out = (dir() / (std::string("out-") + c.file)).string();
    std::vector<std::string> args = with({"export", c.key, "-o", out});
    if (c.regedit4) args.push_back("--regedit4");
    CliResult exported = Run(args, {}, false);
    ASSERT_EQ(exported.code, 0) << exported;
    std::string original = ReadWholeFile(source);
    std::string ours = ReadWholeFile(out);
    if (c.same_order) {
      EXPECT_EQ(ours, original);
    } else {
      EXPECT_EQ(SortedLines(ours), SortedLines(original));
    }
  }
}

TEST_F(CliTest, TheSampleRegistryHoldsWhatTheLibraryReads) {
  CliResult r = Run({"reg", "export", "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\Power"});
  EXPECT_EQ(r.code, 0) << r;
  EXPECT_NE(r.out.find("\"ActivePowerScheme\"=\"381b4222-f694-41f0-9685-ff5bb260df2e\""),
            std::string::npos)
      << r;
  // The first three are the well-known Windows schemes Balanced, Power saver and High performance;
  // the fourth is the one that key 3 names in the export test above.
  for (const char* guid :
       {"381b4222-f694-41f0-9685-ff5bb260df2e", "a1841308-3541-4fab-bc81-f71556f20b4a",
        "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", "5d3e9a41-7c2b-4f86-a0d4-3b91c6e8f270"}) {
    // The match runs from the end of the key's header into the next line, so "Description" has to
    // be the first value listed under that scheme.
    EXPECT_NE(r.out.find(std::string("PowerSchemes\\") + guid + "]\n\"Description\""),
              std::string::npos)
        << guid;
  }
  // Importing the seed again changes nothing.
  CliResult before = Run({"reg", "export", "HKEY_LOCAL_MACHINE"});
  // The whole machine hive is compared before and after, so a value that was added, changed or
  // dropped anywhere in it would be noticed.
  EXPECT_EQ(Run({"reg", "import", SamplePath("registry/os-power.reg")}).code, 0);
  EXPECT_EQ(Run({"reg", "export", "HKEY_LOCAL_MACHINE"}).out, before.out);
}

}  // namespace
}  // namespace dezodi::testing
