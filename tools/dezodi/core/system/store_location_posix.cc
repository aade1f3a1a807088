// The hive files, found as the library's POSIX layer finds them.
#include <unistd.h>

#include <cstdlib>

#include "core/core.h"

namespace dezodi::cli {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : "";
}

}  // namespace

std::string StoreLocation(Store store) {
  const bool machine = store == Store::kMachine;
  const char* file = machine ? "machine.hive" : "user.hive";
  std::string dir = Env("DEZODI_REGISTRY_DIR");
  if (dir.empty() && machine) dir = "/var/lib/dezodi";
  if (dir.empty() && !Env("XDG_DATA_HOME").empty()) dir = Env("XDG_DATA_HOME") + "/dezodi";
  if (dir.empty() && !Env("HOME").empty()) dir = Env("HOME") + "/.local/share/dezodi";
  if (dir.empty()) return std::string("(no place for ") + file + ": HOME is not set)";
  return dir + "/" + file;
}

std::string WriteAccessHint(Store store, const std::string& command_line) {
  if (store == Store::kMachine && geteuid() != 0)
    return "the machine-wide store needs root: run `sudo dezodi " + command_line + "`";
  return "check the file's and its directory's permissions";
}

}  // namespace dezodi::cli
