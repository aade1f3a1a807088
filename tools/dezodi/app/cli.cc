#include "app/cli.h"

// The one translation unit that compiles the command-line parser.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <deque>
#include <map>

#include "app/command_table.h"
#include "commands/commands.h"
#include "core/core.h"
#include "output/output.h"
#include "ui/ui_command.h"

namespace dezodi::cli {

// The wrappers of one command line, kept as long as its parser.
struct CommandApp::Parts {
  std::deque<CommandApp> apps;
  std::deque<CommandOption> options;

  CommandApp& Wrap(CLI::App* app) {
    apps.push_back(CommandApp(app, this));
    return apps.back();
  }
  CommandOption* Wrap(CLI::Option* option) {
    options.push_back(CommandOption(option));
    return &options.back();
  }
};

namespace {

CLI::App* AppOf(void* app) { return static_cast<CLI::App*>(app); }
CLI::Option* OptionOf(void* option) { return static_cast<CLI::Option*>(option); }

}  // namespace

CommandOption* CommandOption::required() {
  OptionOf(option_)->required();
  return this;
}

CommandOption* CommandOption::type_name(const std::string& name) {
  OptionOf(option_)->type_name(name);
  return this;
}

CommandOption* CommandOption::each(std::function<void(const std::string&)> seen) {
  OptionOf(option_)->each(std::move(seen));
  return this;
}

CommandOption* CommandOption::default_val(uint32_t value) {
  OptionOf(option_)->default_val(value);
  return this;
}

CommandOption* CommandOption::range(uint32_t lowest, uint32_t highest) {
  OptionOf(option_)->check(CLI::Range(lowest, highest));
  return this;
}

CommandApp* CommandApp::add_subcommand(const std::string& name, const std::string& description) {
  return &parts_->Wrap(AppOf(app_)->add_subcommand(name, description));
}

CommandOption* CommandApp::add_option(const std::string& names, std::string& value,
                                      const std::string& description) {
  return parts_->Wrap(AppOf(app_)->add_option(names, value, description));
}

CommandOption* CommandApp::add_option(const std::string& names, std::vector<std::string>& values,
                                      const std::string& description) {
  return parts_->Wrap(AppOf(app_)->add_option(names, values, description));
}

CommandOption* CommandApp::add_option(const std::string& names, uint32_t& value,
                                      const std::string& description) {
  return parts_->Wrap(AppOf(app_)->add_option(names, value, description));
}

CommandOption* CommandApp::add_flag(const std::string& names, bool& value,
                                    const std::string& description) {
  return parts_->Wrap(AppOf(app_)->add_flag(names, value, description));
}

CommandApp* CommandApp::require_subcommand(int count) {
  AppOf(app_)->require_subcommand(count);
  return this;
}

CommandApp* CommandApp::callback(std::function<void()> run) {
  AppOf(app_)->callback(std::move(run));
  return this;
}

// The finishing touches of the help: the names of option values in every
// help text, the global options shown under each command, and an unknown
// command named as such.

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

bool TakesValue(const CLI::Option* option) { return option->get_items_expected_max() > 0; }

void NameValues(CLI::App& app) {
  for (CLI::Option* option : app.get_options()) {
    if (!TakesValue(option)) continue;
    const std::string type = option->get_type_name();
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
  for (; app; app = app->get_parent()) {
    for (const CLI::Option* option : app->get_options()) {
      if (option->check_name(name)) return option;
    }
  }
  return nullptr;
}

}  // namespace

// Run once every command is registered: values are named for what they
// are (N, ID, FILE, DIR) instead of their C++ type, and each command's help
// ends with the options of the program itself.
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
      if (option && TakesValue(option) && word.find('=') == std::string::npos) ++i;
      continue;
    }
    if (at->get_subcommands([](const CLI::App*) { return true; }).empty()) break;
    path += (path.empty() ? "" : " ") + word;
    at = Subcommand(*at, word);
    if (!at) return path;
    *known = path;
  }
  return "";
}

}  // namespace

// "frob" or "reg frob" when `args` (the program's name first) name a
// command that does not exist; empty otherwise.
std::string UnknownCommand(const CLI::App& app, const std::vector<std::string>& args) {
  std::string known;
  return WalkCommands(app, args, &known);
}

// The command `args` name ("show", "reg import"), as far as it exists.
std::string CommandPath(const CLI::App& app, const std::vector<std::string>& args) {
  std::string known;
  WalkCommands(app, args, &known);
  return known;
}

namespace {

// "reg export": the chosen subcommands, outermost first.
std::string ChosenCommand(const CLI::App& app) {
  std::string name;
  for (const CLI::App* at = &app;;) {
    auto chosen = at->get_subcommands();
    if (chosen.empty()) break;
    at = chosen.front();
    name += (name.empty() ? "" : " ") + at->get_name();
  }
  return name;
}

// --data previews: a command line that stores through the library's
// exports would read the library's own data files instead, and one that
// reads no data files would take it silently for nothing.
void CheckDataOption(const CommandSpec* spec, const std::vector<std::string>& args) {
  bool data = false;
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i)
    data = data || args[i] == "--data" || args[i].rfind("--data=", 0) == 0;
  if (data && spec && spec->data == DataFiles::kNone) {
    throw UsageError("--data previews data files, and " + std::string(spec->name) +
                     " reads none (run it without --data)");
  }
  if (data && spec && StoresThroughTheLibrary(*spec, args)) {
    std::string what = spec->name;
    if (spec->data != DataFiles::kLibrary) what += std::string(" ") + spec->library_option;
    throw UsageError("--data previews data files: " + what +
                     " stores through the library, which reads its own (run it without --data)");
  }
}

}  // namespace

// Shell habits the parser does not have by itself: a command's options
// written before the command word (`dezodi --scheme 0 show 1`), and a
// mistyped command answered with the nearest one.

namespace {

bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

std::string OptionName(const std::string& word) { return word.substr(0, word.find('=')); }

const CLI::Option* OptionNamed(const CLI::App& app, const std::string& word) {
  const std::string name = OptionName(word);
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& n : option->get_lnames()) {
      if ("--" + n == name) return option;
    }
    for (const std::string& n : option->get_snames()) {
      if ("-" + n == name) return option;
    }
  }
  return nullptr;
}

// Edits between two words (insert, delete, replace, swap of neighbours).
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::vector<std::string> CommandOptionsAfterCommand(const CLI::App& app,
                                                    const std::vector<std::string>& args) {
  std::vector<std::string> before;  // global options and their values
  std::vector<std::string> moved;   // the command's options and their values
  size_t i = 1;
  for (; i < args.size() && IsOption(args[i]) && args[i] != "--"; ++i) {
    const std::string& word = args[i];
    const bool inline_value = word.find('=') != std::string::npos;
    if (const CLI::Option* global = OptionNamed(app, word)) {
      before.push_back(word);
      if (TakesValue(global) && !inline_value && i + 1 < args.size()) before.push_back(args[++i]);
      continue;
    }
    moved.push_back(word);
    // Not the program's: a value follows unless the next word is a command.
    if (!inline_value && i + 1 < args.size() && !IsOption(args[i + 1]) &&
        !Subcommand(app, args[i + 1]))
      moved.push_back(args[++i]);
  }
  if (moved.empty() || i >= args.size()) return args;
  // The command words, then the moved options where the command reads them.
  std::vector<std::string> result = {args[0]};
  result.insert(result.end(), before.begin(), before.end());
  const CLI::App* at = &app;
  for (; i < args.size(); ++i) {
    const CLI::App* sub = IsOption(args[i]) ? nullptr : Subcommand(*at, args[i]);
    if (!sub) break;
    result.push_back(args[i]);
    at = sub;
  }
  if (at == &app) return args;
  // Only options the command has; anything else stays for the parser to name.
  for (size_t m = 0; m < moved.size(); ++m) {
    if (IsOption(moved[m]) && !OptionNamed(*at, moved[m])) return args;
  }
  result.insert(result.end(), moved.begin(), moved.end());
  result.insert(result.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return result;
}

std::string DidYouMeanCommand(const CLI::App& app, const std::string& unknown) {
  const CLI::App* at = &app;
  std::string path;
  std::string word = unknown;
  // "reg imprt": the commands of "reg".
  for (size_t space; (space = word.find(' ')) != std::string::npos;) {
    const CLI::App* sub = Subcommand(*at, word.substr(0, space));
    if (!sub) break;
    path += word.substr(0, space) + " ";
    at = sub;
    word = word.substr(space + 1);
  }
  std::string best;
  size_t best_distance = word.size() > 4 ? 3 : 2;
  for (const CLI::App* sub : at->get_subcommands([](const CLI::App*) { return true; })) {
    const size_t distance = Distance(word, sub->get_name());
    if (distance < best_distance) {
      best = sub->get_name();
      best_distance = distance;
    }
  }
  return best.empty() ? "" : " (did you mean \"" + path + best + "\"?)";
}

}  // namespace

namespace {

// Commands that store in the per-user store through the library's exports
// would store in root's under sudo: they refuse before anything is stored,
// with the command to run instead. set and apply act for the user.
void RefuseForAnotherUser(const CommandSpec* spec, const std::vector<std::string>& args) {
  if (!spec) return;
  std::string for_user;
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "--for-user" && i + 1 < args.size()) for_user = args[i + 1];
    if (args[i].rfind("--for-user=", 0) == 0) for_user = args[i].substr(11);
  }
  const std::string name = spec->name;
  const bool stores_for_user = StoresThroughTheLibrary(*spec, args) && name != "set" &&
                               name != "apply" && name != "set-active";
  if (!stores_for_user) return;
  const std::string user = ApplyingUser(for_user);
  if (user.empty()) return;
  std::string line;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--for-user") {
      ++i;
      continue;
    }
    if (args[i].rfind("--for-user=", 0) == 0) continue;
    line += (line.empty() ? "" : " ") + args[i];
  }
  throw UsageError(name + " stores in the per-user store, and as root it would be root's, not " +
                   user + "'s: run `dezodi " + line + "` as " + user +
                   " (then `sudo dezodi apply` makes it machine-wide), or give --for-user root "
                   "for root's own; nothing was stored");
}

}  // namespace

int ParseAndRun(Context& context, const std::vector<std::string>& given, std::ostream& out,
                std::ostream& err) {
  CLI::App app{
      "dezodi: a host of the DEZODI power-management data library.\n"
      "Reading commands store nothing; set, apply, set-active and the library's writing "
      "requests say that they write.\n"
      "Exit status: 0 success, 1 the library or the store refused, 2 usage error (an "
      "unknown scheme, function, choice or option)."};
  app.name("dezodi");
  app.set_version_flag("--version", std::string("dezodi ") + DEZODI_VERSION);
  app.add_option("--registry", context.registry_dir,
                 "Directory of the registry hives (POSIX; sets DEZODI_REGISTRY_DIR); it must "
                 "exist unless --init")
      ->check([](const std::string& dir) {
        return dir.empty() ? std::string("--registry needs a directory: \"\" names none")
                           : std::string();
      });
  app.add_option("--data", context.data_dir,
                 "Read the data files of DIR as the library reads those beside itself "
                 "(reading commands and check; a preview for data-file authors)");
  app.add_flag("--init", context.init, "Create the --registry directory when it is missing");
  app.add_flag("--json", context.json, "Machine-readable output: one JSON document on stdout");
  // Read before parsing, where the run starts (run_tool.cc).
  bool wide = false;
  app.add_flag("--wide", wide,
               "Tables whole, also on a terminal (names are otherwise shortened with \"…\" to "
               "the terminal's width)");
  app.add_option("--for-user", context.for_user,
                 "Act for that user: their pending values, their store (POSIX, as root; under "
                 "sudo the user who ran it; root for root's own)");
  app.require_subcommand(1);
  app.fallthrough();

  CommandApp::Parts parts;
  CommandApp& root = parts.Wrap(&app);
  AddFunctionCommands(root, context);
  AddCommandRecordCommands(root, context);
  AddApplyCommands(root, context);
  AddSchemeCommands(root, context);
  AddMaintenanceCommands(root, context);
  AddRegCommands(root, context);
  AddIniCommand(root, context);
  AddCheckCommand(root, context);
  AddResetCommand(root, context);
  AddDiffCommand(root, context);
  AddSchemeFileCommands(root, context);
  AddUiCommand(root, context, given);

  FinishHelp(app);
  const std::vector<std::string> args = CommandOptionsAfterCommand(app, given);

  // --json is known before parsing, so that a usage error is a document too.
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "--json") context.json = true;
  }
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json" || args[i] == "--registry" || args[i] == "--init") continue;
    if (i > 1 && args[i - 1] == "--registry") continue;
    context.command_line += (context.command_line.empty() ? "" : " ") + args[i];
  }
  try {
    std::string unknown = UnknownCommand(app, args);
    if (!unknown.empty())
      throw UsageError("unknown command \"" + unknown + "\"" + DidYouMeanCommand(app, unknown));
    const CommandSpec* spec = FindCommand(CommandPath(app, args));
    CheckDataOption(spec, args);
    RefuseForAnotherUser(spec, args);
    // A command that only reads runs as one call, as an export does.
    context.one_call = spec && OnlyReads(*spec, args);
    context.stores = spec && !OnlyReads(*spec, args);
    std::vector<const char*> pointers;
    for (const auto& a : args) pointers.push_back(a.c_str());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
    context.FinishReading();
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    context.out().Usage(std::string(e.what()) + " (dezodi --help, dezodi COMMAND --help)");
  } catch (const LockedOut&) {
    // Reported where it happened.
  } catch (const UsageError& e) {
    context.out().Usage(std::string(e.what()));
  } catch (const std::exception& e) {
    context.out().Fail(std::string("unexpected error: ") + e.what());
  }
  nlohmann::json& command = context.out().doc()["command"];
  if (command.is_null()) {
    std::string chosen = ChosenCommand(app);
    if (!chosen.empty()) command = chosen;
  }
  return context.out().Finish();
}

}  // namespace dezodi::cli
