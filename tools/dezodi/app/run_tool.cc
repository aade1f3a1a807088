#include "app/run_tool.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/context.h"
#include "app/help_text.h"
#include "commands/commands.h"
#include "output/output.h"

namespace dezodi::cli {
namespace {

// --registry sets DEZODI_REGISTRY_DIR for the run; the next run starts
// from the variable as the process found it.
class RegistryVariableKept {
 public:
  RegistryVariableKept() {
    if (const char* value = std::getenv(kName)) old_ = value;
  }
  ~RegistryVariableKept() {
#ifdef _WIN32
    _putenv_s(kName, old_ ? old_->c_str() : "");
#else
    if (old_)
      setenv(kName, old_->c_str(), 1);
    else
      unsetenv(kName);
#endif
  }
  RegistryVariableKept(const RegistryVariableKept&) = delete;
  RegistryVariableKept& operator=(const RegistryVariableKept&) = delete;

 private:
  static constexpr const char* kName = "DEZODI_REGISTRY_DIR";
  std::optional<std::string> old_;
};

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
// exports would read the library's own data files instead.
void CheckDataOption(const CommandSpec* spec, const std::vector<std::string>& args) {
  bool data = false;
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i)
    data = data || args[i] == "--data" || args[i].rfind("--data=", 0) == 0;
  if (data && spec && StoresThroughTheLibrary(*spec, args)) {
    std::string what = spec->name;
    if (spec->data != DataFiles::kLibrary) what += std::string(" ") + spec->library_option;
    throw UsageError("--data previews data files: " + what +
                     " stores through the library, which reads its own");
  }
}

}  // namespace

int RunToolOn(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  Context context(out, err);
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

  std::vector<std::string> args{"dezodi"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  RegistryVariableKept registry_variable;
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
    const CommandSpec* spec = FindCommand(CommandPath(app, args));
    CheckDataOption(spec, args);
    // A command that only reads runs as one call, as an export does.
    context.one_call = spec && OnlyReads(*spec, args);
    std::vector<const char*> pointers;
    for (const auto& a : args) pointers.push_back(a.c_str());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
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

ToolRun RunTool(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  ToolRun run;
  run.exit_code = RunToolOn(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace dezodi::cli
