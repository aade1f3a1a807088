// The command table against what the user sees: the help of every command,
// the bash completion, the manual page and the --data refusal. A command
// added, removed or changed in one place and not in the others fails here.
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

// Built into the in-process suite only (the native build).
#ifdef DEZODI_TOOL_IN_PROCESS
#include "app/command_table.h"

namespace dezodi::testing {
namespace {

using cli::CommandSpec;
using cli::CommandTable;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The entries of one section ("Subcommands:", "Positionals:", "Options:")
// of a help text, each the line without its indent.
std::vector<std::string> Section(const std::string& help, const std::string& name) {
  std::vector<std::string> entries;
  bool in_section = false;
  for (const auto& line : Lines(help)) {
    if (!line.empty() && line[0] != ' ')
      in_section = line == name;
    else if (in_section && line.size() > 2 && line[2] != ' ')
      entries.push_back(line.substr(2));
  }
  return entries;
}

// "ID REQUIRED   Function identifier" -> "ID"; "V ...  One value" -> "[V...]"
// (optional positionals are bracketed as the table writes them);
// "-o,--output FILE  ..." -> "-o FILE" when bracketed; options in brackets
// unless REQUIRED.
std::string SynopsisOfHelp(const std::string& help) {
  std::vector<std::string> parts;
  for (const auto& entry : Section(help, "Positionals:")) {
    std::vector<std::string> w = Words(entry);
    const bool required = w.size() > 1 && w[1] == "REQUIRED";
    const bool repeated = w.size() > 1 && w[1] == "...";
    std::string name = w[0] + (repeated ? "..." : "");
    parts.push_back(required ? name : "[" + name + "]");
  }
  for (const auto& entry : Section(help, "Options:")) {
    std::vector<std::string> w = Words(entry);
    if (w[0] == "-h,--help") continue;
    std::string option = w[0].substr(0, w[0].find(','));
    // A value name is in capitals ("N", "FILE", "N:UINT in [...]"); the
    // description that follows a flag is not.
    const std::string value = w.size() > 1 ? w[1].substr(0, w[1].find(':')) : "";
    const bool named = !value.empty() && value != "REQUIRED" &&
                       std::all_of(value.begin(), value.end(), [](char c) {
                         return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                       });
    if (named) option += " " + value;
    const bool required = std::find(w.begin(), w.end(), "REQUIRED") != w.end();
    parts.push_back(required ? option : "[" + option + "]");
  }
  std::string text;
  for (const auto& p : parts) text += (text.empty() ? "" : " ") + p;
  return text;
}

// The manual page as text: roff's escapes and font macros taken out, each
// .TP entry's first line and its paragraph.
struct ManEntry {
  std::string head;
  std::string body;
};

std::string Unescape(std::string s) {
  for (const char* code : {"\\fB", "\\fR", "\\fI", "\\fP", "\\&", "\\|"}) {
    for (size_t at; (at = s.find(code)) != std::string::npos;) s.erase(at, std::strlen(code));
  }
  for (size_t at; (at = s.find("\\-")) != std::string::npos;) s.erase(at, 1);
  return s;
}

// ".BI set\-active " N"" -> "set-active N": the macro's arguments (quoted
// ones as one), joined as the fonts alternate (no space between them).
std::string MacroText(const std::string& line) {
  const size_t space = line.find(' ');
  if (line.empty() || line[0] != '.') return Unescape(line);
  if (space == std::string::npos) return "";
  const std::string macro = line.substr(1, space - 1);
  const std::string rest = line.substr(space + 1);
  if (macro == "B" || macro == "I") return Unescape(rest);
  std::string text;
  bool quoted = false;
  for (char c : rest) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c != ' ' || quoted) {
      text.push_back(c);
    }
  }
  return Unescape(text);
}

std::string Squeezed(const std::string& text) {
  std::string out;
  for (const auto& w : Words(text)) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::vector<ManEntry> ManEntries(const std::string& page) {
  std::vector<ManEntry> entries;
  const std::vector<std::string> lines = Lines(page);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    ManEntry entry{Squeezed(MacroText(lines[i + 1])), ""};
    for (size_t j = i + 2; j < lines.size(); ++j) {
      const std::string& l = lines[j];
      if (l == ".TP" || l.rfind(".SS", 0) == 0 || l.rfind(".SH", 0) == 0) break;
      entry.body += " " + MacroText(l);
    }
    entry.body = Squeezed(entry.body);
    entries.push_back(entry);
  }
  return entries;
}

class CommandTableTest : public CliTest {
 protected:
  std::string Help(const std::string& command) {
    std::vector<std::string> args = Words(command);
    args.push_back("--help");
    CliResult r = Run(args);
    EXPECT_EQ(r.code, 0) << r;
    return r.out;
  }
};

TEST_F(CommandTableTest, EveryCommandOfTheHelpIsInTheTableWithItsArgumentsAndOptions) {
  std::vector<std::string> helped;
  for (const auto& entry : Section(Help(""), "Subcommands:")) {
    const std::string name = Words(entry)[0];
    const std::vector<std::string> subs = Section(Help(name), "Subcommands:");
    if (subs.empty()) helped.push_back(name);
    for (const auto& sub : subs) helped.push_back(name + " " + Words(sub)[0]);
  }
  std::vector<std::string> tabled;
  for (const CommandSpec& spec : CommandTable()) tabled.push_back(spec.name);
  std::sort(helped.begin(), helped.end());
  std::sort(tabled.begin(), tabled.end());
  EXPECT_EQ(helped, tabled);
  for (const CommandSpec& spec : CommandTable()) {
    SCOPED_TRACE(spec.name);
    EXPECT_EQ(SynopsisOfHelp(Help(spec.name)), spec.synopsis);
  }
}

TEST_F(CommandTableTest, TheManualPageGivesEachCommandItsSynopsisAndWhatItWrites) {
  const std::vector<ManEntry> entries = ManEntries(ReadWholeFile(DEZODI_MANUAL_PAGE));
  for (const CommandSpec& spec : CommandTable()) {
    SCOPED_TRACE(spec.name);
    const std::string head = Squeezed(std::string(spec.name) + " " + spec.synopsis);
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&](const ManEntry& e) { return e.head == head; });
    if (entry == entries.end()) {
      ADD_FAILURE() << "no manual page entry headed \"" << head << "\"";
      continue;
    }
    std::string writes = std::string("Writes: ") + spec.writes;
    if (*spec.library_option) writes += std::string("; ") + spec.writes_with_option;
    EXPECT_NE(entry->body.find(writes + "."), std::string::npos) << entry->body;
  }
}

// The manual page's --data entry names every command that refuses it.
TEST_F(CommandTableTest, TheManualPageNamesTheCommandsThatRefuseData) {
  const std::vector<ManEntry> entries = ManEntries(ReadWholeFile(DEZODI_MANUAL_PAGE));
  auto entry = std::find_if(entries.begin(), entries.end(),
                            [](const ManEntry& e) { return e.head == "--data DIR"; });
  ASSERT_NE(entry, entries.end());
  for (const CommandSpec& spec : CommandTable()) {
    std::string named = spec.name;
    if (spec.data == cli::DataFiles::kPreview && *spec.library_option)
      named += std::string(" ") + spec.library_option;
    else if (spec.data == cli::DataFiles::kPreview)
      continue;
    SCOPED_TRACE(named);
    EXPECT_NE(entry->body.find(named), std::string::npos) << entry->body;
  }
}

TEST_F(CommandTableTest, CompletionOffersTheTablesCommands) {
  std::vector<std::string> top;
  for (const CommandSpec& spec : CommandTable()) {
    const std::string first = Words(spec.name)[0];
    if (std::find(top.begin(), top.end(), first) == top.end()) top.push_back(first);
  }
  std::sort(top.begin(), top.end());
  const std::string script = std::string("source '") + DEZODI_COMPLETION_SCRIPT +
                             "'\nCOMP_WORDS=('" + DEZODI_CLI +
                             "' '')\nCOMP_CWORD=1\n_dezodi\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  CliResult r = Exec({"/bin/bash", "-c", script});
  ASSERT_EQ(r.code, 0) << r;
  std::vector<std::string> offered;
  for (const auto& line : Lines(r.out))
    if (!line.empty()) offered.push_back(line);
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, top);
}

TEST_F(CommandTableTest, DataIsRefusedByWhatStoresThroughTheLibraryAndWhatReadsNoDataFiles) {
  const std::string data = (dir() / "data").string();
  std::filesystem::create_directories(data);
  const std::string before = Snapshot();
  for (const CommandSpec& spec : CommandTable()) {
    std::vector<std::string> args = {"--data", data};
    for (const auto& w : Words(spec.name)) args.push_back(w);
    if (spec.data == cli::DataFiles::kNone) {
      SCOPED_TRACE(spec.name);
      CliResult r = Run(args);
      EXPECT_EQ(r.code, 2) << r;
      EXPECT_NE(r.err.find("--data previews data files, and " + std::string(spec.name) +
                           " reads none (run it without --data)"),
                std::string::npos)
          << r;
      EXPECT_EQ(r.out, "") << r;
    }
    if (spec.data == cli::DataFiles::kLibrary) {
      SCOPED_TRACE(spec.name);
      CliResult r = Run(args);
      EXPECT_EQ(r.code, 2) << r;
      EXPECT_NE(r.err.find("--data previews data files: " + std::string(spec.name) +
                           " stores through the library"),
                std::string::npos)
          << r;
    }
    if (*spec.library_option) {
      SCOPED_TRACE(std::string(spec.name) + " " + spec.library_option);
      args.push_back(spec.library_option);
      CliResult r = Run(args);
      EXPECT_EQ(r.code, 2) << r;
      EXPECT_NE(r.err.find(std::string(spec.name) + " " + spec.library_option +
                           " stores through the library"),
                std::string::npos)
          << r;
    }
  }
  EXPECT_EQ(before, Snapshot());
  // The same command without the option previews DIR.
  CliResult r = Run({"--data", data, "commands"});
  EXPECT_NE(r.err.find(data), std::string::npos) << r;
}

}  // namespace
}  // namespace dezodi::testing
#endif  // DEZODI_TOOL_IN_PROCESS
