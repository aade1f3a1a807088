// dezodi in the shell: bash completion, the manual page, tables that line up
// for Japanese text.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

// The tests take the program's command list from its own help and hold the completion, the manual
// page and the help texts against it, so a new subcommand is covered without a list to maintain
// here. CommandPaths walks the help two levels deep, and Complete runs the completion script in a
// real bash with a made-up command line. The remaining tests read plain output: the error for an
// unknown command, and table columns measured in terminal cells instead of bytes.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Sorting a copy makes the comparison independent of the order of the words. It is text order, so
// 10 to 15 come before 2.
std::string Joined(std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The subcommands `dezodi <path> --help` lists.
std::vector<std::string> HelpSubcommands(const std::string& help) {
  std::vector<std::string> names;
  bool in_section = false;
  for (const auto& line : Lines(help)) {
    // A line that starts in the first column is a heading and opens or closes the section. Names
    // are indented by exactly two blanks, so "  show  ..." gives "show", and deeper indented
    // continuation lines are passed over.
    if (!line.empty() && line[0] != ' ')
      in_section = line == "Subcommands:" || line == "SUBCOMMANDS:";
    else if (in_section && line.size() > 2 && line[2] != ' ')
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

class CliShellTest : public CliTest {
 protected:
  // Every command path of the program: "functions", ..., "reg import".
  std::vector<std::string> CommandPaths() {
    // A group is listed itself and then with its subcommands: "reg", then "reg export" and "reg
    // import". Deeper levels are not followed.
    std::vector<std::string> paths;
    for (const auto& command : HelpSubcommands(RunHelp({}))) {
      paths.push_back(command);
      for (const auto& sub : HelpSubcommands(RunHelp({command})))
        paths.push_back(command + " " + sub);
    }
    return paths;
  }

  // What the completion offers for the words of a command line, the last
  // being the one under the cursor.
  std::string Complete(std::vector<std::string> words) {
    // The three words put in front move the cursor's index: {"show", ""} becomes five words and
    // COMP_CWORD 4.
    words.insert(words.begin(), {DEZODI_CLI, "--registry", registry()});
    std::string script = std::string("source '") + DEZODI_COMPLETION_SCRIPT + "'\nCOMP_WORDS=(";
    // The single quotes keep an empty last word as an array element, which stands for a cursor
    // after a blank. A word must not contain a single quote itself.
    for (const auto& w : words) script += " '" + w + "'";
    script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
              "\n_dezodi\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    CliResult r = Exec({"/bin/bash", "-c", script});
    EXPECT_EQ(r.code, 0) << r;
    std::vector<std::string> offered;
    // printf prints one empty line when COMPREPLY is empty; dropping it turns "no offer" into "".
    for (const auto& line : Lines(r.out))
      if (!line.empty()) offered.push_back(line);
    return Joined(offered);
  }
};

TEST_F(CliShellTest, CompletionOffersCommandsOptionsIdsSchemesAndPaths) {
  std::filesystem::create_directories(dir() / "data-dir");
  // In the text order that Joined produces.
  const std::string ids = "1 10 11 12 13 14 15 2 3 4 5 6 7 8 9";
  struct Case {
    std::vector<std::string> words;
    std::string offered;
  };
  // The cases cover prefixes, option values, and a global option in front of the command, which
  // must not hide the command from the completion.
  const Case cases[] = {
      {{"sh"}, "show"},
      {{"reg", ""}, "export import"},
      {{"reg", "import", "--l"}, "--lenient"},
      {{"show", ""}, ids},
      {{"show", "1", "--sch"}, "--scheme"},
      {{"show", "1", "--scheme", ""}, "0 1 2 3"},  // the schemes of the seed
      {{"set-active", ""}, "0 1 2 3"},
      {{"--json", "get", "1"}, "1 10 11 12 13 14 15"},
      {{"set", "12", "--scheme", "0", "x"}, ""},  // values: no guess
      {{"check", "--dir", (dir() / "data-d").string()}, (dir() / "data-dir").string()},
      {{"--js"}, "--json"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(Complete(c.words), c.offered);
  }
  // Every command of the program, from its own help.
  EXPECT_EQ(Complete({""}), Joined(HelpSubcommands(RunHelp({}))));
}

TEST_F(CliShellTest, TheManualPageFormatsCleanlyAndNamesEveryCommand) {
  // Exit code 77 carries "groff is missing" out of the shell, so the test is skipped instead of
  // failed. With -ww and -z, groff prints its warnings and no page, so standard error must stay
  // empty.
  CliResult groff =
      Exec({"/bin/bash", "-c",
            std::string("command -v groff >/dev/null || exit 77; groff -man -Tutf8 -ww -z '") +
                DEZODI_MANUAL_PAGE + "'"});
  if (groff.code == 77) GTEST_SKIP() << "groff is not installed";
  EXPECT_EQ(groff.code, 0) << groff;
  EXPECT_EQ(groff.err, "") << groff;

  const std::string page = ReadWholeFile(DEZODI_MANUAL_PAGE);
  const std::vector<std::string> commands = CommandPaths();
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(commands.empty());
  // A copy, since it is rewritten: "set-active" becomes "set\-active". The step of 2 passes the
  // inserted pair; otherwise the same hyphen would be found again without end.
  for (std::string command : commands) {
    // roff writes a hyphen as "\-".
    for (size_t at = 0; (at = command.find('-', at)) != std::string::npos; at += 2)
      command.replace(at, 1, "\\-");
    EXPECT_NE(page.find(command), std::string::npos) << command;
  }
}

TEST_F(CliShellTest, EachCommandsHelpNamesItsValuesAndTheGlobalOptions) {
  const std::vector<std::string> paths = CommandPaths();
  ASSERT_GT(paths.size(), 10u);
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    std::vector<std::string> args;
    std::istringstream words(path);
    for (std::string w; words >> w;) args.push_back(w);
    args.push_back("--help");
    CliResult r = Run(args);
    EXPECT_EQ(r.code, 0) << r;
    EXPECT_EQ(r.out.find(" TEXT"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Global options"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--registry DIR"), std::string::npos) << r.out;
    // Not every command takes a scheme; one that mentions the option must also name its value N.
    if (r.out.find("--scheme") != std::string::npos) {
      EXPECT_NE(r.out.find("--scheme N"), std::string::npos) << r.out;
    }
  }
}

TEST_F(CliShellTest, AnUnknownCommandIsNamedAsSuch) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {{"frob"}, "frob"},
      {{"reg", "frob"}, "reg frob"},
      {{"--json", "frob", "1"}, "frob"},
      {{"--registry", "show", "frob"}, "frob"},  // "show" is the directory here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    // The fixture's registry option is left out because the last case supplies its own, whose
    // value is the word "show".
    CliResult r = Run(c.args, {}, /*with_registry=*/false);
    EXPECT_EQ(r.code, 2) << r;
    EXPECT_NE(r.err.find("unknown command \"" + c.named + "\""), std::string::npos) << r;
  }
}

// A line's terminal columns up to `byte`: these names hold only ASCII and
// Japanese characters, which take two.
size_t Columns(const std::string& line, size_t byte) {
  size_t columns = 0;
  for (size_t i = 0; i < byte; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // An ASCII byte is one column, the lead byte of a longer character two, and continuation bytes
    // (10xxxxxx) none. Two three-byte characters and a blank are 7 bytes but 5 columns.
    if (c < 0x80)
      ++columns;
    else if ((c & 0xC0) != 0x80)
      columns += 2;
  }
  return columns;
}

TEST_F(CliShellTest, TablesAlignJapaneseTextByDisplayWidth) {
  CliResult r = Run({"functions"}, {{"LC_ALL", "ja_JP.UTF-8"}});
  ASSERT_EQ(r.code, 0) << r;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GT(lines.size(), 2u) << r;
  // A byte offset, usable as a column because the header before it is ASCII.
  const size_t type_column = lines[0].find("Type");
  ASSERT_NE(type_column, std::string::npos) << r;
  bool japanese = false;
  // Cells stand apart by two blanks or more: ID, Name, Type, Group, Flag,
  // Params; a line with fewer is the summary below the table.
  auto cell_starts = [](const std::string& line) {
    std::vector<size_t> starts = {0};
    // Each round jumps from a gap to the next non-blank character; blanks at the end of the line
    // start no cell.
    for (size_t at = 0; (at = line.find("  ", at)) != std::string::npos;) {
      at = line.find_first_not_of(' ', at);
      if (at == std::string::npos) break;
      starts.push_back(at);
    }
    return starts;
  };
  ASSERT_EQ(cell_starts(lines[0]).size(), 6u) << lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::vector<size_t> starts = cell_starts(line);
    if (starts.size() < 6) continue;
    // Type is counted from the right, fourth from the end. An indented ID adds a start at the
    // left, which would shift a count from that side.
    const size_t cell = starts[starts.size() - 4];
    // Records that some row did have wide text before Type; an all-ASCII table would line up
    // without testing anything.
    japanese = japanese || Columns(line, cell) != cell;
    EXPECT_EQ(Columns(line, cell), type_column) << line;
  }
  EXPECT_TRUE(japanese) << r;
}

}  // namespace
}  // namespace dezodi::testing
