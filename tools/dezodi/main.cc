// dezodi: a command-line host of the DEZODI library.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "context.h"
#include "output.h"

int main(int argc, char** argv) {
  using namespace dezodi::cli;
  // Declared before the app, whose options store straight into its fields, so it outlives them.
  Context context;
  CLI::App app{
      "dezodi: a host of the DEZODI power-management data library.\n"
      "Exit status: 0 success, 1 the library answered with a failure value (or an "
      "operation failed), 2 usage error."};
  app.name("dezodi");
  app.set_version_flag("--version", std::string("dezodi ") + DEZODI_VERSION);
  app.add_option("--registry", context.registry_dir,
                 "Directory of the registry hives (sets DEZODI_REGISTRY_DIR)")
      ->check([](const std::string& dir) {
        // CLI11 takes an empty answer as acceptance; other text makes the parse fail with it,
        // which ends in status 2.
        return dir.empty() ? std::string("--registry needs a directory: \"\" names none")
                           : std::string();
      });
  app.add_flag("--json", context.json, "Machine-readable output");
  app.require_subcommand(1);
  // Lets `--json` and `--registry` also follow the subcommand. Subcommands inherit this setting
  // when they are created, so it stays ahead of the Add calls.
  app.fallthrough();

  AddFunctionCommands(app, context);
  AddCommandRecordCommands(app, context);
  AddMaintenanceCommands(app, context);
  AddRegCommands(app, context);
  AddIniCommand(app, context);
  AddCheckCommand(app, context);

  try {
    std::vector<std::string> args = CommandLineArguments(argc, argv);
    // These point into the strings of args, which must stay unchanged until parse returns.
    std::vector<const char*> pointers;
    for (const auto& a : args) pointers.push_back(a.c_str());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& e) {
    // Help and version requests arrive here too: exit prints them and gives 0, while CLI11's other
    // codes all become 2.
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  } catch (const LockedOut&) {
    // Reported where it happened.
  } catch (const UsageError& e) {
    std::cerr << "dezodi: " << e.what() << "\nRun with --help for more information.\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    context.out().Fail(std::string("unexpected error: ") + e.what());
  }
  // Also reached after LockedOut and unexpected errors, so their failures still enter the JSON
  // document and the status.
  return context.out().Finish();
}
