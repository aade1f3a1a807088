// dezodi: a command-line host of the DEZODI library.
#include <iostream>
#include <string>
#include <vector>

#include "app/run_tool.h"
#include "system/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = dezodi::cli::CommandLineArguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  return dezodi::cli::RunToolOn(args, std::cout, std::cerr);
}
