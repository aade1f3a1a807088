// Shell habits the parser does not have by itself: a command's options
// written before the command word (`dezodi --scheme 0 show 1`), and a
// mistyped command answered with the nearest one.
#ifndef DEZODI_TOOLS_DEZODI_APP_ARGUMENT_ORDER_H_
#define DEZODI_TOOLS_DEZODI_APP_ARGUMENT_ORDER_H_

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace dezodi::cli {

// `args` (the program's name first) with the options before the command
// words that only the command knows moved after them, with their values;
// unchanged when there are none.
std::vector<std::string> CommandOptionsAfterCommand(const CLI::App& app,
                                                    const std::vector<std::string>& args);

// " (did you mean \"status\"?)" for the unknown command `unknown` ("reg
// imprt": its last word among that level's commands); "" when none is near.
std::string DidYouMeanCommand(const CLI::App& app, const std::string& unknown);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_APP_ARGUMENT_ORDER_H_
