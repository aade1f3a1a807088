// Tables at the terminal's width: the widest columns give way first, a cut
// cell ends with "…"; piped, or with --wide, they are whole.
#include <sstream>
#include <string>
#include <vector>

#include "output/display_width.h"
#include "output/text_table.h"
#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using cli::DisplayWidth;
using cli::TextTable;

// Checks how tables are fitted to a width, first on a table built in memory and then on the status
// command run in a real terminal. Output is split into lines so that each can be measured in
// display columns, which differ from bytes: a kana takes three bytes in UTF-8 but two columns. The
// terminal test separates table rows from prose, since the width limit is only checked for the
// rows.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A width of 0 prints the table without any limit.
std::string Printed(const TextTable& table, size_t width) {
  std::ostringstream out;
  table.Print(out, width);
  return out.str();
}

TEST(TextTableWidthTest, ColumnsGiveWayWidestFirstAndCutCellsEndWithAnEllipsis) {
  TextTable table({"ID", "Name", "Value"});
  table.AddRow({"1", "Turn off display after", "10 minutes"});
  table.AddRow({"14", "PCI Express link state power management", "Off"});
  table.AddRow(
      {"3", "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x83\x97\xE3\x83\xAC\xE3\x82\xA4", "on"});
  const std::string whole = Printed(table, 0);
  EXPECT_EQ(Printed(table, 200), whole);
  for (size_t width : {45, 30, 25}) {
    SCOPED_TRACE(width);
    const std::vector<std::string> lines = Lines(Printed(table, width));
    // The header and three rows: a row is cut, never wrapped onto a second line. Index 2 is
    // therefore the row of ID 14, which has the longest name.
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& line : lines) EXPECT_LE(DisplayWidth(line), width) << line;
    EXPECT_NE(lines[2].find("PCI Ex"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("\xE2\x80\xA6"), std::string::npos) << lines[2];
    // The short columns are whole.
    EXPECT_EQ(lines[2].rfind("14  ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("  Off"), std::string::npos) << lines[2];
  }
  // A wide character is never split: the cut falls before it.
  EXPECT_EQ(cli::FitToWidth("\xE3\x83\x87\xE3\x82\xA3", 3), "\xE3\x83\x87\xE2\x80\xA6");
  // Text of exactly the given width stays whole. One column more and the ellipsis takes the last
  // place: "abcd" keeps two letters.
  EXPECT_EQ(cli::FitToWidth("abc", 3), "abc");
  EXPECT_EQ(cli::FitToWidth("abcd", 3), "ab\xE2\x80\xA6");
}

TEST_F(CliTest, StatusFitsTheTerminalAndIsWholeWhenPiped) {
  if (!std::filesystem::exists("/usr/bin/script"))
    GTEST_SKIP() << "script (util-linux) gives a terminal";
  // The script tool runs the command on a pseudo-terminal, so the program sees a terminal as its
  // output even though the test captures the text.
  auto on_terminal = [&](const std::string& options) {
    const std::string command = "COLUMNS=40 '" + std::string(DEZODI_CLI) + "' --registry '" +
                                registry() + "' status --scheme 0" + options;
    CliResult r = Exec({"/usr/bin/script", "-qec", command, "/dev/null"});
    EXPECT_EQ(r.code, 0) << r;
    std::string text = r.out;
    // The terminal ends lines with a carriage return and a line feed; the former would otherwise
    // stay at the end of each line and be measured with it.
    for (size_t at; (at = text.find('\r')) != std::string::npos;) text.erase(at, 1);
    return Lines(text);
  };
  // The table's lines (the header and one per function); prose wraps.
  auto table_line = [](const std::string& line) {
    return line.rfind("ID ", 0) == 0 || (!line.empty() && line[0] >= '0' && line[0] <= '9');
  };
  size_t rows = 0;
  for (const std::string& line : on_terminal("")) {
    if (!table_line(line)) continue;
    ++rows;
    EXPECT_LE(DisplayWidth(line), 40u) << line;
  }
  // The header and 15 functions. The count also makes sure that the loop above really measured
  // rows and did not pass on empty output.
  EXPECT_EQ(rows, 16u);
  size_t widest = 0;
  for (const std::string& line : on_terminal(" --wide")) {
    if (table_line(line)) widest = std::max(widest, DisplayWidth(line));
  }
  // Proves that the rows are wider than 40 columns when left whole, so the limit above had
  // something to cut.
  EXPECT_GT(widest, 40u);
  // The output is a pipe here, so COLUMNS must have no effect and the longest name appears uncut.
  CliResult piped = Run({"status", "--scheme", "0"}, {{"COLUMNS", "40"}});
  EXPECT_NE(piped.out.find("PCI Express link state power management"), std::string::npos) << piped;
}

}  // namespace
}  // namespace dezodi::testing
