// The tool as a function: the program, the in-process tests and the
// settings page's server all run a command line through here.
#ifndef DEZODI_TOOLS_DEZODI_APP_RUN_TOOL_H_
#define DEZODI_TOOLS_DEZODI_APP_RUN_TOOL_H_

#include <ostream>
#include <string>
#include <vector>

namespace dezodi::cli {

struct ToolRun {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// Runs `dezodi ARGS...` in this process (ARGS without the program name)
// exactly as the process would, output captured. Callable any number of
// times, one call at a time: each run starts from what is stored, as a new
// process over the same registry would. Each run may take its own --data;
// a run that stores over another registry than the one an earlier run
// stored in is refused (exit 2), since the library's process-wide state
// keeps the hives it opened first.
ToolRun RunTool(const std::vector<std::string>& args);

// Test-only: the library's process-wide state was loaded anew (the tests'
// reload of it), so the next run that stores may use another registry.
// Never called by the tool itself.
class RunToolTestHelper {
 public:
  static void LibraryReloaded();
};

// As RunTool, writing to `out` and `err` as it goes (the program gives
// its standard streams, so output is not held back until the end).
int RunToolOn(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_APP_RUN_TOOL_H_
