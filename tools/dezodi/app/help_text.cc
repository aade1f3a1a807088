/*
 * Rewrites the help texts of a CLI11 command tree and tells which command words of an argument
 * list exist. FinishHelp names the option values first and then builds the global options text,
 * because that text copies the value names; it becomes the footer of the commands below the top.
 * UnknownCommand and CommandPath share one walk over the arguments, which steps down the tree and
 * skips options with their values; the two return different results of it.
 */
#include "app/help_text.h"

#include <map>

namespace dezodi::cli {
namespace {

// Value names by option, for options that name their value no better.
const std::map<std::string, std::string>& ValueNames() {
  static const std::map<std::string, std::string> names = {
      {"scheme", "N"}, {"registry", "DIR"}, {"dir", "DIR"}, {"output", "FILE"},
      {"data", "DIR"}, {"default", "D"},    {"size", "N"},  {"for-user", "USER"},
  };
  return names;
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// A flag expects 0 items, so it has no value to name and no following argument to skip.
bool TakesValue(const CLI::Option* option) { return option->get_items_expected_max() > 0; }

void NameValues(CLI::App& app) {
  for (CLI::Option* option : app.get_options()) {
    if (!TakesValue(option)) continue;
    const std::string type = option->get_type_name();
    // TEXT must match whole, while UINT and INT match as prefixes, so a number type with more text
    // after it is renamed too.
    const bool generic = type == "TEXT" || type.rfind("UINT", 0) == 0 || type.rfind("INT", 0) == 0;
    if (!generic) continue;
    if (!option->nonpositional()) {
      option->type_name("");  // "ID", "FILE": the name says it
      continue;
    }
    const std::string name = option->get_lnames().empty() ? "" : option->get_lnames().front();
    auto it = ValueNames().find(name);
    option->type_name(it != ValueNames().end() ? it->second : Upper(name));
  }
  // The filter that accepts everything matters: without one, CLI11 returns the subcommands parsed
  // so far, not those registered.
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) NameValues(*sub);
}

// The program's own options, as its help lists them.
std::string GlobalOptions(const CLI::App& app) {
  std::string text = "Global options (before or after the command):\n";
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name(false, true);
    if (name == "-h,--help" || name == "--version") continue;
    std::string left = "  " + name;
    if (!option->get_type_name().empty()) left += " " + option->get_type_name();
    // Pads to 30 characters, or adds one space to a longer text: "  --data DIR" (12 characters)
    // gets 18 spaces, a text of 34 characters ends at 35.
    left.resize(std::max<size_t>(left.size() + 1, 30), ' ');
    text += left + option->get_description() + "\n";
  }
  return text;
}

void AddFooters(CLI::App& app, const std::string& footer) {
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
    sub->footer(footer);
    AddFooters(*sub, footer);
  }
}

const CLI::App* Subcommand(const CLI::App& app, const std::string& name) {
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

// The option `text` names in `app` or a parent of it (options fall through).
const CLI::Option* FindOption(const CLI::App* app, const std::string& text) {
  const std::string name = text.substr(0, text.find('='));
  // The innermost command is searched first, so its option wins over one of the same name further
  // up.
  for (; app; app = app->get_parent()) {
    for (const CLI::Option* option : app->get_options()) {
      if (option->check_name(name)) return option;
    }
  }
  return nullptr;
}

}  // namespace

void FinishHelp(CLI::App& app) {
  NameValues(app);
  AddFooters(app, GlobalOptions(app));
}

namespace {

// Walks the command words of `args`; `known` gets the path of existing
// commands, the result the first word that names none (with its path).
std::string WalkCommands(const CLI::App& app, const std::vector<std::string>& args,
                         std::string* known) {
  const CLI::App* at = &app;
  std::string path;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") break;
    if (word.size() > 1 && word[0] == '-') {
      const CLI::Option* option = FindOption(at, word);
      // "--data DIR" uses up the next argument, which must not be taken for a command;
      // "--data=DIR" carries its value itself.
      if (option && TakesValue(option) && word.find('=') == std::string::npos) ++i;
      continue;
    }
    // The words after a command without subcommands are its own arguments.
    if (at->get_subcommands([](const CLI::App*) { return true; }).empty()) break;
    path += (path.empty() ? "" : " ") + word;
    at = Subcommand(*at, word);
    // For "reg frob" where reg exists and frob does not, `known` stays "reg" and the result is
    // "reg frob".
    if (!at) return path;
    *known = path;
  }
  return "";
}

}  // namespace

std::string UnknownCommand(const CLI::App& app, const std::vector<std::string>& args) {
  std::string known;
  return WalkCommands(app, args, &known);
}

std::string CommandPath(const CLI::App& app, const std::vector<std::string>& args) {
  std::string known;
  WalkCommands(app, args, &known);
  return known;
}

}  // namespace dezodi::cli
