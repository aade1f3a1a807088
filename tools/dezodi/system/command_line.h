// The program's arguments as UTF-8, and a console that shows UTF-8.
#ifndef DEZODI_TOOLS_DEZODI_SYSTEM_COMMAND_LINE_H_
#define DEZODI_TOOLS_DEZODI_SYSTEM_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace dezodi::cli {

// Also sets the console up for UTF-8 output where the platform needs it.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_SYSTEM_COMMAND_LINE_H_
