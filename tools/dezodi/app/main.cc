// dezodi: a command-line host of the DEZODI library.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "app/context.h"
#include "app/help_text.h"
#include "commands/commands.h"
#include "core/data_dir.h"
#include "output/output.h"
#include "system/command_line.h"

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

// --data previews: a command that stores through the library's exports
// would read the library's own data files instead.
void CheckDataOption(const CLI::App& app, const std::vector<std::string>& args) {
  bool data = false;
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i)
    data = data || args[i] == "--data" || args[i].rfind("--data=", 0) == 0;
  const std::string command = dezodi::cli::CommandPath(app, args);
  if (data && dezodi::cli::WritesThroughTheLibrary(command)) {
    throw dezodi::cli::UsageError("--data previews data files: " + command +
                                  " stores through the library, which reads its own");
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dezodi::cli;
  Context context;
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
  app.require_subcommand(1);
  app.fallthrough();

  AddFunctionCommands(app, context);
  AddCommandRecordCommands(app, context);
  AddApplyCommands(app, context);
  AddSchemeCommands(app, context);
  AddMaintenanceCommands(app, context);
  AddRegCommands(app, context);
  AddIniCommand(app, context);
  AddCheckCommand(app, context);
  AddResetCommand(app, context);
  AddDiffCommand(app, context);
  AddSchemeFileCommands(app, context);

  FinishHelp(app);

  std::vector<std::string> args = CommandLineArguments(argc, argv);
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
    if (!unknown.empty()) throw UsageError("unknown command \"" + unknown + "\"");
    CheckDataOption(app, args);
    std::vector<const char*> pointers;
    for (const auto& a : args) pointers.push_back(a.c_str());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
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
