// The command line as the command handlers declare theirs: commands with
// their arguments, options and flags, and what runs when one is chosen.
// The parser behind it (CLI11) is compiled in app/cli.cc alone; the names
// follow CLI11's own, which app/cli.cc hands everything to.
#ifndef DEZODI_TOOLS_DEZODI_APP_CLI_H_
#define DEZODI_TOOLS_DEZODI_APP_CLI_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace dezodi::cli {

class Context;

// One argument or option of a command.
class CommandOption {
 public:
  CommandOption* required();
  // The name of its value in the help ("DIR").
  CommandOption* type_name(const std::string& name);
  // Runs for each value given.
  CommandOption* each(std::function<void(const std::string&)> seen);
  // A number option's value when it is not given, and its allowed range.
  CommandOption* default_val(uint32_t value);
  CommandOption* range(uint32_t lowest, uint32_t highest);

 private:
  friend class CommandApp;
  explicit CommandOption(void* option) : option_(option) {}
  void* option_;  // the parser's option
};

// The program or one of its commands.
class CommandApp {
 public:
  CommandApp* add_subcommand(const std::string& name, const std::string& description);
  // Names that start with "-" are options ("-o,--output"), others
  // positional arguments ("ID").
  CommandOption* add_option(const std::string& names, std::string& value,
                            const std::string& description);
  CommandOption* add_option(const std::string& names, std::vector<std::string>& values,
                            const std::string& description);
  CommandOption* add_option(const std::string& names, uint32_t& value,
                            const std::string& description);
  CommandOption* add_flag(const std::string& names, bool& value, const std::string& description);
  CommandApp* require_subcommand(int count);
  // What runs when the command is chosen, after its options are read.
  CommandApp* callback(std::function<void()> run);

  struct Parts;

 private:
  friend struct Parts;
  CommandApp(void* app, Parts* parts) : app_(app), parts_(parts) {}
  void* app_;  // the parser's command
  Parts* parts_;
};

// Parses `args` (the program's name first) against every command, runs the
// chosen one with `context` and gives the exit status; help and version
// go to `out`, usage errors to the context's output.
int ParseAndRun(Context& context, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_APP_CLI_H_
