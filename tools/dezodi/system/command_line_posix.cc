#include "system/command_line.h"

namespace dezodi::cli {

// POSIX arguments and output are already UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace dezodi::cli
