#include "app/run_tool.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "core/core.h"
#include "output/text_table.h"
#include "system/terminal.h"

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

// The run's table width, and the one before it back at the end.
class TableWidthKept {
 public:
  explicit TableWidthKept(size_t columns) : old_(TableWidth()) { SetTableWidth(columns); }
  ~TableWidthKept() { SetTableWidth(old_); }
  TableWidthKept(const TableWidthKept&) = delete;
  TableWidthKept& operator=(const TableWidthKept&) = delete;

 private:
  size_t old_;
};

}  // namespace

int RunToolOn(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  RegistryVariableKept registry_variable;
  Context context(out, err);
  std::vector<std::string> args{"dezodi"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  bool wide = false;
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) wide = wide || args[i] == "--wide";
  // Tables fit a terminal; piped or captured, they are whole.
  TableWidthKept table_width(wide || &out != &std::cout ? 0 : StandardOutputColumns());
  return ParseAndRun(context, args, out, err);
}

void RunToolTestHelper::LibraryReloaded() { ForgetLibraryRegistry(); }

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
