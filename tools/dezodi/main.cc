// dezodi: a command-line host of the DEZODI library.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "context.h"
#include "output.h"

#ifdef _WIN32
// <shellapi.h> needs <windows.h> first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif

namespace {

#ifdef _WIN32
// The command line as UTF-8: the narrow argv of a Windows program is in
// the ANSI code page and loses what it cannot hold.
std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return args;
  for (int i = 0; i < count; ++i) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1)
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), bytes, nullptr, nullptr);
    args.push_back(arg);
  }
  LocalFree(wide);
  return args;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace dezodi::cli;
  Context context;
  CLI::App app{
      "dezodi: a host of the DEZODI power-management data library.\n"
      "Exit status: 0 success, 1 the library answered with a failure value (or an "
      "operation failed), 2 usage error."};
  app.name("dezodi");
  app.set_version_flag("--version", std::string("dezodi ") + DEZODI_VERSION);
  app.add_option("--registry", context.registry_dir,
                 "Directory of the registry hives (sets DEZODI_REGISTRY_DIR)");
  app.add_flag("--json", context.json, "Machine-readable output");
  app.require_subcommand(1);
  app.fallthrough();

  AddFunctionCommands(app, context);
  AddCommandRecordCommands(app, context);
  AddMaintenanceCommands(app, context);
  AddRegCommands(app, context);
  AddIniCommand(app, context);
  AddCheckCommand(app, context);

  try {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args = Utf8Arguments();
    std::vector<const char*> pointers;
    for (const auto& a : args) pointers.push_back(a.c_str());
    if (!pointers.empty()) {
      app.parse(static_cast<int>(pointers.size()), pointers.data());
    } else {
      app.parse(argc, argv);
    }
#else
    app.parse(argc, argv);
#endif
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  } catch (const UsageError& e) {
    std::cerr << "dezodi: " << e.what() << "\nRun with --help for more information.\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    context.out().Fail(std::string("unexpected error: ") + e.what());
  }
  return context.out().Finish();
}
