// The stores are the system registry's roots.
#include "app/context.h"
#include "core/library.h"

namespace dezodi::cli {

std::string StoreLocation(platform::RegistryRoot root) {
  // The std::string is needed for + to join: the choice alone yields a plain character pointer.
  return std::string(root == platform::RegistryRoot::kLocalMachine ? "HKEY_LOCAL_MACHINE\\"
                                                                   : "HKEY_CURRENT_USER\\") +
         paths::kMakerKey;
}

std::string WriteAccessHint(platform::RegistryRoot root, const std::string& command_line) {
  // Only the machine-wide root calls for elevation; for any other root, the key's permissions are
  // the likelier obstacle.
  if (root == platform::RegistryRoot::kLocalMachine)
    return "the machine-wide store needs an administrator: run `dezodi " + command_line +
           "` from an elevated prompt";
  return "check the key's permissions";
}

}  // namespace dezodi::cli
