// The finishing touches of the command-line interface: the names of
// option values in every help text, the global options shown under each
// command, and an unknown command named as such.
#ifndef DEZODI_TOOLS_DEZODI_APP_HELP_TEXT_H_
#define DEZODI_TOOLS_DEZODI_APP_HELP_TEXT_H_

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace dezodi::cli {

// Run once every command is registered: values are named for what they
// are (N, ID, FILE, DIR) instead of their C++ type, and each command's help
// ends with the options of the program itself.
void FinishHelp(CLI::App& app);

// "frob" or "reg frob" when `args` (the program's name first) name a
// command that does not exist; empty otherwise.
std::string UnknownCommand(const CLI::App& app, const std::vector<std::string>& args);

// The command `args` name ("show", "reg import"), as far as it exists.
std::string CommandPath(const CLI::App& app, const std::vector<std::string>& args);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_APP_HELP_TEXT_H_
