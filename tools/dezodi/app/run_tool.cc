#include "app/run_tool.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/context.h"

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

}  // namespace

int RunToolOn(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  RegistryVariableKept registry_variable;
  Context context(out, err);
  std::vector<std::string> args{"dezodi"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return ParseAndRun(context, args, out, err);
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
