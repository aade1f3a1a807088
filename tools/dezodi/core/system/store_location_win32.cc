// The stores are the system registry's roots.
#include "core/core.h"
#include "core/internal/library.h"

namespace dezodi::cli {

std::string StoreLocation(Store store) {
  return std::string(store == Store::kMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
         paths::kMakerKey;
}

std::string WriteAccessHint(Store store, const std::string& command_line) {
  if (store == Store::kMachine)
    return "the machine-wide store needs an administrator: run `dezodi " + command_line +
           "` from an elevated prompt";
  return "check the key's permissions";
}

}  // namespace dezodi::cli
