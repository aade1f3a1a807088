// .reg import and export, checked against what Wine's regedit wrote and
// left behind (tests/data/conformance/reg), on the in-memory registry.
#include "regfile/reg_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/text.h"
#include "regfile/reg_file_test_fixture.h"
#include "regfile/reg_path.h"
#include "regfile/reg_test_util.h"
#include "regfile/reg_writer.h"
#include "support/fake_registry.h"

namespace dezodi::testing {
namespace {

using platform::RegistryRoot;
using platform::ValueType;
using regfile::ExportRegKey;
using regfile::ImportRegData;
using regfile::RegFormat;
using regfile::RegImportReport;

// The directory from RegConformanceDir() already ends in a slash, so the pieces are simply joined.
std::string Imports(const std::string& name) { return RegConformanceDir() + "imports/" + name; }
std::string Exports(const std::string& name) { return RegConformanceDir() + "exports/" + name; }
std::string Golden(const std::string& name) { return RegConformanceDir() + "golden/" + name; }

// Text for failure messages. Warnings are not looked at, so a lenient import that skipped lines
// still reads "ok" here.
std::string Describe(const RegImportReport& report) {
  return report.error ? regfile::FormatRegIssue(*report.error) : "ok";
}

// gtest's ASSERT macros need a function returning void, so a failed export is recorded with EXPECT
// and the caller carries on with whatever `text` holds.
ZELString ExportOrDie(platform::Registry& registry, const std::string& key, RegFormat format) {
  ZELString text;
  std::string error;
  EXPECT_TRUE(ExportRegKey(registry, FromUtf8(key), format, &text, &error)) << error;
  return text;
}

// Replaces, in an expected export, the line of value `name` (with its
// continuation lines) by `replacement`.
ZELString ReplaceValue(const ZELString& text, const std::string& name,
                       const std::string& replacement) {
  // TextLines drops the line ends, so the result is put together again with CRLF after each line,
  // the last one included.
  std::vector<std::string> lines = TextLines(text);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A starts-with test on the raw line: `name` has to be spelled as the file escapes it, and the
    // closing quote with '=' keeps a name from matching a longer one that begins the same way.
    if (lines[i].rfind("\"" + name + "\"=", 0) == 0) {
      // The old value may run over several lines, each but its last ending in a backslash. With
      // three such lines the inner loop moves `i` forward by two, onto the last, and the outer ++i
      // then steps past it.
      out += replacement + "\r\n";
      while (lines[i].size() && lines[i].back() == '\\') ++i;
      continue;
    }
    out += lines[i] + "\r\n";
  }
  return FromUtf8(out);
}

// Directory iteration has no defined order, so the names are sorted to run the files in the same
// order everywhere. A missing directory throws from the iterator instead of giving an empty list.
std::vector<std::string> ImportFileNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(RegConformanceDir() + "imports")) {
    if (entry.path().extension() == ".reg") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(RegFileTest, LenientImportLeavesWhatRegeditLeaves) {
  std::vector<std::string> names = ImportFileNames();
  // Without a lower bound an incomplete data directory would let the loop pass with little or
  // nothing checked. 39 is also the number of rows in kStrictCases.
  ASSERT_GE(names.size(), 39u);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // Each file gets an empty registry, otherwise keys left by the previous one would show up in
    // its dump.
    auto registry = Fresh();
    // The report is ignored on purpose: files that regedit refuses are in the set too, and for
    // them as well only the resulting state counts.
    ImportRegData(*registry, ReadBinaryFile(Imports(name)), /*lenient=*/true);
    // Cuts the four characters of ".reg": "h05-no-header.reg" is compared with
    // "h05-no-header.txt".
    std::string golden = name.substr(0, name.size() - 4) + ".txt";
    EXPECT_EQ(DumpConformanceState(*registry),
              GoldenState(ReadBinaryFile(Golden("regedit/" + golden))));
  }
}

// One import file and what a strict import of it must do. `differences` and `golden` are read only
// when `error_line` is 0.
struct StrictCase {
  const char* file;
  int error_line;  // 0: imports completely
  // Value lines that differ from regedit's result, and why.
  std::vector<std::string> differences;
  // Not a file name but a tag such as "h11", which HeaderCaseState puts into the golden text of
  // the h13 case. Null means the golden file named after the import file.
  const char* golden = nullptr;  // another golden file to compare with
};

// The first two fields of a dump line, up to and including the bar before the value name. The rows
// below append name, type, byte count and hex bytes.
const char kHexstr[] = "VAL|HKEY_CURRENT_USER\\Software\\RegConfTest\\imp\\hexstr|";

// A strict import either takes the whole file or nothing of it. Where it
// takes the file, the state is regedit's, except that hex(1), hex(2) and
// hex(7) keep their bytes exactly (regedit appends a terminator) and UTF-8
// files with a byte order mark are read (regedit refuses them).
const StrictCase kStrictCases[] = {
    {"01-types-v5-utf16.reg", 9, {}},  // "\q"
    {"02-types-regedit4-cp1252.reg", 0, {}},
    {"03-regedit4-with-utf8-bytes.reg", 0, {}},  // REGEDIT4 is code page 1252
    {"04a-eol-crlf.reg", 0, {}},
    {"04b-eol-lf.reg", 0, {}},
    {"04c-eol-cr.reg", 0, {}},
    {"04d-eol-lf-utf16.reg", 0, {}},
    {"05-continuation.reg", 21, {}},          // "01\" without a comma
    {"06-continuation-at-eof.reg", 5, {}},    // the file ends after "\"
    {"07-comments-blank-lines.reg", 11, {}},  // "# a hash line"
    {"08-delete-key.reg", 10, {}},            // a value after a deletion
    {"09-delete-root-key.reg", 5, {}},
    {"10-delete-unknown-root.reg", 5, {}},
    {"11-delete-value.reg", 15, {}},  // "=-garbage"
    {"12-root-names.reg", 5, {}},     // HKCU
    {"13-malformed-lines.reg", 5, {}},
    {"14-dword-forms.reg", 0, {}},
    {"15-hex-string-types.reg",
     0,
     {std::string(kHexstr) + "expand_unterminated|REG_EXPAND_SZ|2|4100",
      std::string(kHexstr) + "multi_unterminated|REG_MULTI_SZ|6|610000006200",
      std::string(kHexstr) + "sz_via_hex1|REG_SZ|2|4100",
      std::string(kHexstr) + "type_leading_zeros|REG_EXPAND_SZ|2|4100"}},
    {"16-order-and-overwrite.reg", 0, {}},
    {"17-value-names.reg", 10, {}},  // "\t"
    {"18-long-lines.reg", 0, {}},
    {"19-long-lines-regedit4.reg", 0, {}},
    {"h01-v5-utf16.reg", 0, {}},
    {"h02-regedit4-ansi.reg", 0, {}},
    {"h03-v5-header-in-ansi-file.reg", 0, {}},
    {"h04-regedit4-header-in-utf16-file.reg", 0, {}},
    {"h05-no-header.reg", 1, {}},
    {"h06-regedit4-trailing-space.reg", 1, {}},
    {"h07-regedit4-lower-case.reg", 1, {}},
    {"h08-regedit5.reg", 1, {}},
    {"h09-header-leading-spaces.reg", 0, {}},
    {"h10-blank-line-before-header.reg", 1, {}},
    {"h11-utf8-bom-regedit4.reg", 0, {}, "h11"},
    {"h12-utf8-bom-v5.reg", 0, {}, "h12"},
    {"h13-utf8-v5-no-bom.reg", 0, {}},
    {"h14-utf16le-no-bom.reg", 1, {}},
    {"h15-utf16be-bom.reg", 1, {}},
    {"h16-v5-header-trailing-space.reg", 1, {}},
    {"h17-v5-header-other-version.reg", 1, {}},
};

// What a header case leaves when it imports: imp\header\<tag>, "imported"="yes".
std::vector<std::string> HeaderCaseState(const std::string& tag) {
  // Regedit does import the h13 file, so its golden file serves as the template and each "h13" in
  // it becomes `tag`. The search restarts from the beginning after each replacement, so a tag that
  // itself contained "h13" would keep the loop going forever.
  std::string golden = ReadBinaryFile(Golden("regedit/h13-utf8-v5-no-bom.txt"));
  for (size_t at; (at = golden.find("h13")) != std::string::npos;) golden.replace(at, 3, tag);
  return GoldenState(golden);
}

// A failed ASSERT leaves the whole test, not just the current row, so the rows after it are not
// run.
TEST_P(RegFileTest, StrictImportTakesAWholeFileOrNothingOfIt) {
  for (const auto& c : kStrictCases) {
    SCOPED_TRACE(c.file);
    auto registry = Fresh();
    RegImportReport report =
        ImportRegData(*registry, ReadBinaryFile(Imports(c.file)), /*lenient=*/false);
    std::string name = c.file;
    if (c.error_line != 0) {
      ASSERT_FALSE(report.ok);
      ASSERT_TRUE(report.error.has_value());
      // Lines count from 1: a file refused for its header on the first line expects 1.
      EXPECT_EQ(report.error->line, c.error_line) << Describe(report);
      // Regedit refuses the file without a header, so that golden file stands for an untouched
      // registry and fits every refused row, whatever the file contains.
      EXPECT_EQ(DumpConformanceState(*registry),
                GoldenState(ReadBinaryFile(Golden("regedit/h05-no-header.txt"))))
          << "a refused file must import nothing";
      continue;
    }
    EXPECT_TRUE(report.ok) << Describe(report);
    // Warnings tell of skipped lines, and a strict import that succeeds has skipped none.
    EXPECT_TRUE(report.warnings.empty());
    std::vector<std::string> expected =
        c.golden ? HeaderCaseState(c.golden)
                 : GoldenState(ReadBinaryFile(
                       Golden("regedit/" + name.substr(0, name.size() - 4) + ".txt")));
    for (const auto& line : c.differences) {
      // Finds the value by key and name alone. The search from index 4 starts behind "VAL|" and
      // hits the bar after the key, the outer one hits the bar after the name, and +1 keeps that
      // bar, giving "VAL|<key>|sz_via_hex1|" for example. Type, size and bytes are left out
      // because those are what differs.
      std::string prefix = line.substr(0, line.find('|', line.find('|', 4) + 1) + 1);
      auto it = std::find_if(expected.begin(), expected.end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
      // A difference listed for a value the golden file does not have is an error in the table,
      // and dereferencing `it` would then be invalid.
      ASSERT_NE(it, expected.end()) << prefix;
      *it = line;
    }
    // The vectors are compared element by element, so this side must be in the order
    // DumpConformanceState sorts into.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DumpConformanceState(*registry), expected);
  }
}

// The tree regedit exported, rebuilt from its dump, exports as regedit
// wrote it except where regedit lost data; importing our export gives the
// tree back byte for byte.
TEST_P(RegFileTest, ExportWritesWhatRegeditWritesWithoutLosingData) {
  std::vector<std::string> source = GoldenState(ReadBinaryFile(Golden("export-source-tree.txt")));
  auto registry = Fresh();
  LoadDump(*registry, source);
  // Checks LoadDump before relying on it: if the rebuilt tree were already different, the export
  // comparisons below would fail for the wrong reason.
  ASSERT_EQ(DumpConformanceState(*registry), source);

  const std::string key = "HKEY_CURRENT_USER\\Software\\RegConfTest\\export";
  // A value and the right-hand side our export must give it in each format. REGEDIT4 stores
  // strings as single-byte text, so the twelve bytes of sz_embedded_nul become six, while the
  // hex(4) bytes stay as they are.
  struct Lossless {
    const char* name;
    const char* version5;
    const char* regedit4;
  };
  // regedit writes these strings up to their first null character and a
  // 2-byte REG_DWORD as four bytes.
  const Lossless kLossless[] = {
      {"sz_embedded_nul", "hex(1):61,00,62,00,00,00,63,00,64,00,00,00", "hex(1):61,62,00,63,64,00"},
      {"sz_no_terminator", "hex(1):61,00,62,00,63,00", "hex(1):61,62,63"},
      {"sz_odd_length", "hex(1):61,00,62,00,63", "hex(1):61,62"},
      {"sz_zero_length", "hex(1):", "hex(1):"},
      {"dword_2_bytes", "hex(4):01,02", "hex(4):01,02"},
  };
  for (RegFormat format : {RegFormat::kVersion5, RegFormat::kRegedit4}) {
    bool v5 = format == RegFormat::kVersion5;
    SCOPED_TRACE(v5 ? "version 5" : "REGEDIT4");
    ZELString ours = ExportOrDie(*registry, key, format);
    // Decoded to text first, so that the two exports are compared as lines and not by their file
    // encoding.
    ZELString theirs =
        RegFileText(ReadBinaryFile(Exports(v5 ? "hkcu-export.reg" : "hkcu-export-regedit4.reg")));
    for (const auto& l : kLossless) {
      // Puts the lossless form into regedit's text. Everything not listed in kLossless must then
      // agree without further allowance.
      theirs = ReplaceValue(theirs, l.name,
                            std::string("\"") + l.name + "\"=" + (v5 ? l.version5 : l.regedit4));
    }
    EXPECT_EQ(RegSections(ours), RegSections(theirs));
    // RegSections drops whatever stands before the first key, so the header line needs a check of
    // its own.
    EXPECT_EQ(TextLines(ours)[0], TextLines(theirs)[0]);

    // Only version 5 can give the tree back exactly. In REGEDIT4 the five bytes of sz_odd_length
    // are written as 61,62: the last byte is half a UTF-16 unit and has no single-byte form.
    if (!v5) continue;
    auto again = Fresh();
    RegImportReport report =
        ImportRegData(*again, regfile::EncodeRegFile(ours, format), /*lenient=*/false);
    ASSERT_TRUE(report.ok) << Describe(report);
    std::vector<std::string> expected;
    for (const auto& line : source) {
      // Only the HKEY_CURRENT_USER key was exported, so the other root's lines cannot come back.
      // The ABSENT line added below is what DumpTree writes for that root in a registry that never
      // had the key.
      if (line.find("HKEY_LOCAL_MACHINE") == std::string::npos) expected.push_back(line);
    }
    expected.push_back("ABSENT|HKEY_LOCAL_MACHINE\\Software\\RegConfTest|2(ERROR_FILE_NOT_FOUND)");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> got = DumpConformanceState(*again);
    // The parent keys above the exported one are not in the file.
    expected.erase(std::remove(expected.begin(), expected.end(),
                               "KEY|HKEY_CURRENT_USER\\Software\\RegConfTest"),
                   expected.end());
    // Dropped from both lists, so it does not matter which side has the parent key. Where the line
    // is not present, the erase changes nothing.
    got.erase(std::remove(got.begin(), got.end(), "KEY|HKEY_CURRENT_USER\\Software\\RegConfTest"),
              got.end());
    EXPECT_EQ(got, expected);
  }

  // Where key and value order agree, the file is the same byte for byte.
  ZELString machine = ExportOrDie(*registry, "HKEY_LOCAL_MACHINE\\Software\\RegConfTest\\export",
                                  RegFormat::kVersion5);
  EXPECT_EQ(regfile::EncodeRegFile(machine, RegFormat::kVersion5),
            ReadBinaryFile(Exports("hklm-export.reg")));
}

struct RoundTrip {
  const char* file;
  // Used twice: the format the import must recognize and the one the key is exported in again.
  RegFormat format;
  bool same_order;  // the store enumerates as Wine did: the bytes must match
};

// regedit's own files import strictly, and exporting the key they start
// with gives them back. Wine orders '[' before letters where the store
// (like Windows) orders it after them, so for the HKCU files only the key
// sections are compared, not their order. A 64-bit regedit's
// Software\Wow6432Node paths name the store's Software keys.
TEST_P(RegFileTest, RealExportsImportAndComeBack) {
  const RoundTrip kFiles[] = {
      {"hkcu-export.reg", RegFormat::kVersion5, false},
      {"reg-exe-export.reg", RegFormat::kVersion5, false},
      {"hkcu-export-nested-only.reg", RegFormat::kVersion5, true},
      {"hkcu-export-regedit4.reg", RegFormat::kRegedit4, false},
      {"hklm-export.reg", RegFormat::kVersion5, true},
      {"hklm-export-by-64bit-regedit.reg", RegFormat::kVersion5, true},
      {"hklm-export-regedit4-wow6432node.reg", RegFormat::kRegedit4, true},
  };
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.file);
    std::string bytes = ReadBinaryFile(Exports(f.file));
    auto registry = Fresh();
    RegImportReport report = ImportRegData(*registry, bytes, /*lenient=*/false);
    ASSERT_TRUE(report.ok) << Describe(report);
    EXPECT_EQ(report.format, f.format);
    ZELString text = RegFileText(bytes);
    std::string first_key = TextLines(text)[2];
    // The path is passed on as the file spells it, so the section lines must repeat that spelling
    // even where the store keeps the key under a different path.
    ZELString ours = ExportOrDie(*registry, first_key.substr(1, first_key.size() - 2), f.format);
    EXPECT_EQ(RegSections(ours), RegSections(text));
    if (f.same_order) {
      EXPECT_EQ(regfile::EncodeRegFile(ours, f.format), bytes);
    }
  }

  // The same tree exported under two spellings must end up in the same keys. Both imports were
  // already asserted to succeed in the loop above, so their reports are not checked again.
  auto native = Fresh();
  auto wow = Fresh();
  ImportRegData(*native, ReadBinaryFile(Exports("hklm-export.reg")), false);
  ImportRegData(*wow, ReadBinaryFile(Exports("hklm-export-by-64bit-regedit.reg")), false);
  EXPECT_EQ(DumpConformanceState(*wow), DumpConformanceState(*native));
}

TEST_P(RegFileTest, ExportOfARootHoldsItsValuesAndAMissingKeyFails) {
  auto registry = Fresh();
  const char kFile[] =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER]\r\n"
      "\"RegConfTest_top\"=dword:00000001\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n";
  ASSERT_TRUE(ImportRegData(*registry, kFile, false).ok);
  // The root is given in lower case on purpose: it must be accepted, and the export must still
  // write it in upper case.
  ZELString text = ExportOrDie(*registry, "hkey_current_user", RegFormat::kVersion5);
  // The exported text has one blank line more than the input, because each section is closed by
  // one, the last included.
  EXPECT_EQ(ToUtf8(text),
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER]\r\n"
            "\"RegConfTest_top\"=dword:00000001\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\r\n");

  std::string error;
  EXPECT_FALSE(ExportRegKey(*registry, Widen("HKEY_CURRENT_USER\\Missing"), RegFormat::kVersion5,
                            &text, &error));
  EXPECT_NE(error.find("Missing"), std::string::npos) << error;
  // The key A does exist under HKEY_CURRENT_USER, so what fails here is the abbreviated root and
  // not a missing key.
  EXPECT_FALSE(ExportRegKey(*registry, Widen("HKCU\\A"), RegFormat::kVersion5, &text, &error));
}

// The last argument gives each instance its name, which gtest appends to the test name. It may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fake, RegFileTest,
    ::testing::Values(RegistryMaker{
        "Fake",
        [] { return std::unique_ptr<platform::Registry>(std::make_unique<FakeRegistry>()); }}),
    [](const auto& info) { return info.param.name; });

// Cases on the fake alone: its fault injection and write counter.

TEST(RegFileFaultTest, AMalformedLineWritesNothingAndNamesItsLine) {
  FakeRegistry registry;
  const char kFile[] =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\A]\n"
      "\"good\"=dword:00000001\n\"bad\"=dword:123456789\n";
  RegImportReport report = ImportRegData(registry, kFile, /*lenient=*/false);
  EXPECT_FALSE(report.ok);
  ASSERT_TRUE(report.error.has_value());
  EXPECT_EQ(regfile::FormatRegIssue(*report.error).rfind("line 5: ", 0), 0u) << Describe(report);
  EXPECT_EQ(registry.write_count(), 0);

  // The registry can be used again because the strict run left it empty. Lenient mode reports the
  // same line as a warning, leaves `error` unset and stores the good value.
  report = ImportRegData(registry, kFile, /*lenient=*/true);
  EXPECT_FALSE(report.error.has_value());
  ASSERT_EQ(report.warnings.size(), 1u);
  EXPECT_EQ(report.warnings[0].line, 5);
  uint32_t v = 0;
  EXPECT_TRUE(registry.GetDword(RegistryRoot::kCurrentUser, "Software\\A", "good", &v));
}

TEST(RegFileFaultTest, AStrictImportListsEveryMalformedLine) {
  FakeRegistry registry;
  const char kFile[] =
      "Windows Registry Editor Version 5.00\n"  // 1
      "\n"
      "[HKEY_CURRENT_USER\\Software\\A]\n"
      "\"good\"=dword:00000001\n"
      "\"bad\"=dword:123456789\n"      // 5: nine digits
      "\"esc\"=\"a\\qb\"\n"            // 6: unknown escape
      "[HKEY_NOWHERE\\Software\\B]\n"  // 7: unknown root
      "\"under\"=dword:1\n"            // under a refused key: not again
      "[HKEY_CURRENT_USER\\Software\\C]\n"
      "\"hex\"=hex:01,02,\\\n"
      "  zz\n"  // 11: not a continuation
      "\"ok\"=\"fine\"\n"
      "\"tail\"=hex:01,\\\n";  // 13: the file ends inside the value
  RegImportReport report = ImportRegData(registry, kFile, /*lenient=*/false);
  EXPECT_FALSE(report.ok);
  std::vector<int> lines;
  for (const auto& e : report.errors) lines.push_back(e.line);
  EXPECT_EQ(lines, (std::vector<int>{5, 6, 7, 11, 13}));
  ASSERT_TRUE(report.error.has_value());
  // `error` repeats the first entry of `errors`.
  EXPECT_EQ(report.error->line, 5);
  EXPECT_EQ(registry.write_count(), 0);
}

TEST(RegFileFaultTest, AStrictImportIntoARootThatRefusesWritesWritesNothing) {
  FakeRegistry registry;
  // The refusing root comes second in the file, after a key that could have been written. Zero
  // writes thus means that access to both roots is checked before anything is stored.
  registry.DenyWrites(RegistryRoot::kLocalMachine, true);
  const char kFile[] =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n"
      "\"v\"=\"1\"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\B]\r\n\"w\"=\"2\"\r\n"
      "\r\n[HKEY_CURRENT_USER\\Software\\C]\r\n";
  RegImportReport report = ImportRegData(registry, kFile, /*lenient=*/false);
  EXPECT_FALSE(report.ok);
  ASSERT_TRUE(report.error.has_value());
  EXPECT_EQ(report.error->line, 6) << Describe(report);
  EXPECT_NE(report.error->text.find("access denied"), std::string::npos) << Describe(report);
  EXPECT_EQ(report.stored, RegImportReport::Stored::kNothing);
  EXPECT_EQ(registry.write_count(), 0);

  report = ImportRegData(registry, kFile, /*lenient=*/true);
  EXPECT_TRUE(report.ok);
  EXPECT_EQ(report.warnings.size(), 2u);  // the key and its value
  // This key follows the refused section, so finding it proves that a lenient import carries on
  // after the failure.
  EXPECT_TRUE(registry.HasKey(RegistryRoot::kCurrentUser, "Software\\C"));
}

TEST(RegKeyPathTest, RootsSeparatorsAndTheWow6432NodeView) {
  // `path` is the path as written, with surplus backslashes removed; `store_path` is where the
  // store keeps the key. They differ only in the row with wow6432node directly below
  // HKEY_LOCAL_MACHINE\SOFTWARE, where that component is dropped regardless of case.
  struct Case {
    const char* text;
    regfile::RegPathError error;
    RegistryRoot root;
    const char* path;
    const char* store_path;
  };
  using E = regfile::RegPathError;
  const RegistryRoot lm = RegistryRoot::kLocalMachine;
  const RegistryRoot cu = RegistryRoot::kCurrentUser;
  const Case kCases[] = {
      {"HKEY_CURRENT_USER", E::kNone, cu, "", ""},
      {"hkey_local_machine\\Software\\", E::kNone, lm, "Software", "Software"},
      {"HKEY_CURRENT_USER\\A\\\\B\\", E::kNone, cu, "A\\B", "A\\B"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\wow6432node\\X", E::kNone, lm, "SOFTWARE\\wow6432node\\X",
       "SOFTWARE\\X"},
      {"HKEY_CURRENT_USER\\Software\\Wow6432Node\\X", E::kNone, cu, "Software\\Wow6432Node\\X",
       "Software\\Wow6432Node\\X"},
      {"HKEY_LOCAL_MACHINE\\Wow6432Node", E::kNone, lm, "Wow6432Node", "Wow6432Node"},
      {"HKCU\\Software", E::kUnknownRoot, cu, "", ""},
      {"HKEY_CURRENT_USERX\\Software", E::kUnknownRoot, cu, "", ""},
      {"HKEY_CLASSES_ROOT\\.txt", E::kUnsupportedRoot, cu, "", ""},
      {"HKEY_CURRENT_USER\\\\Software", E::kLeadingBackslash, cu, "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    regfile::RegKeyPath path;
    ASSERT_EQ(regfile::ParseRegKeyPath(Widen(c.text), &path), c.error);
    // A refused path has no result to compare, so root and paths in those rows are mere fillers.
    if (c.error != E::kNone) continue;
    EXPECT_EQ(path.root, c.root);
    EXPECT_EQ(ToUtf8(path.path), c.path);
    EXPECT_EQ(ToUtf8(path.store_path), c.store_path);
  }
  regfile::RegKeyPath path;
  // One character over the limit of 255 for a single key name. The length is built here because
  // the table holds only literals.
  EXPECT_EQ(regfile::ParseRegKeyPath(Widen("HKEY_CURRENT_USER\\") + ZELString(256, 'k'), &path),
            E::kNameTooLong);
}

TEST(RegValueFormatTest, ValuesAsRegeditWritesThemAndLosslessWhereItDoesNot) {
  // `data` is the value as stored: strings are UTF-16 with the low byte first, terminator
  // included, and a REG_DWORD of 78 56 34 12 reads as 12345678. The quoted form is expected only
  // for a string with exactly one null, at its end: {0, 0} gives "", while no bytes at all, or a
  // second null, give hex(1).
  struct Case {
    const char* name;
    ValueType type;
    std::vector<uint8_t> data;
    const char* expected;
  };
  const std::vector<uint8_t> k24 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  const Case kCases[] = {
      {"", ValueType::kString, {'x', 0, 0, 0}, "@=\"x\""},
      {"q\"\\\r\n",
       ValueType::kString,
       {'"', 0, '\\', 0, 0, 0},
       "\"q\\\"\\\\\\r\\n\"=\"\\\"\\\\\""},
      {"z", ValueType::kString, {}, "\"z\"=hex(1):"},
      {"z", ValueType::kString, {0, 0}, "\"z\"=\"\""},
      {"z", ValueType::kString, {'a', 0, 0, 0, 0, 0}, "\"z\"=hex(1):61,00,00,00,00,00"},
      {"d", ValueType::kDword, {0x78, 0x56, 0x34, 0x12}, "\"d\"=dword:12345678"},
      {"d", ValueType::kDword, {1, 2, 3, 4, 5, 6, 7, 8}, "\"d\"=hex(4):01,02,03,04,05,06,07,08"},
      {"b", ValueType::kBinary, {}, "\"b\"=hex:"},
      {"n", static_cast<ValueType>(0x80000001), {9}, "\"n\"=hex(80000001):09"},
      {"n", ValueType::kNone, {}, "\"n\"=hex(0):"},
      // "ab"=hex: is 9 columns; the 23rd byte and its comma reach column 78,
      // so the line wraps there.
      {"ab", ValueType::kBinary, k24,
       "\"ab\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\r\n"
       "  18"},
  };
  for (const auto& c : kCases) {
    // Names such as "z" occur in several rows, so the expected text is what identifies a failing
    // one.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(
        ToUtf8(regfile::FormatRegValue(FromUtf8(c.name), c.type, c.data, RegFormat::kVersion5)),
        c.expected);
  }
}

TEST(RegDecodeTest, EncodingsAFileCanComeIn) {
  FakeRegistry registry;
  // UTF-8 with a byte order mark: read strictly, refused as regedit refuses it.
  std::string utf8 =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Gr\xC3\xBC\xC3\x9F"
      "e]\n@=\"\xE6\x97\xA5\"";
  EXPECT_TRUE(ImportRegData(registry, utf8, false).ok);
  std::vector<uint8_t> data;
  // The key name is split before the "e" because a hex escape takes in every hex digit that
  // follows, and "\x9Fe" would be read as a single character.
  ASSERT_TRUE(registry.GetValue(RegistryRoot::kCurrentUser,
                                "Gr\xC3\xBC\xC3\x9F"
                                "e",
                                "", nullptr, &data));
  // The three UTF-8 bytes E6 97 A5 are U+65E5, stored with the low byte first and followed by a
  // two-byte terminator.
  EXPECT_EQ(data, (std::vector<uint8_t>{0xE5, 0x65, 0, 0}));
  EXPECT_FALSE(ImportRegData(registry, utf8, true).ok);

  // 0xFF cannot occur in UTF-8, so a strict import refuses the file and names the line that holds
  // the byte.
  RegImportReport report = ImportRegData(
      registry, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\\xFF]\n", false);
  ASSERT_TRUE(report.error.has_value());
  EXPECT_EQ(report.error->line, 3);

  // A UTF-16 file with one byte too many: the mark, nine units for "REGEDIT4" and a line feed,
  // then a lone "x". The length 18 is given because the text contains nulls, and it counts the
  // literal's own terminator as the high byte of the line feed. The split before "4" keeps "\04"
  // from being read as one octal escape.
  std::string odd = "\xFF\xFE" +
                    std::string(
                        "R\0E\0G\0E\0D\0I\0T\0"
                        "4\0\n",
                        18) +
                    "x";
  // Half a code unit at the end makes a strict import refuse the file, while a lenient one still
  // accepts it.
  report = ImportRegData(registry, odd, false);
  EXPECT_FALSE(report.ok);
  EXPECT_TRUE(ImportRegData(registry, odd, true).ok);
}

}  // namespace
}  // namespace dezodi::testing
