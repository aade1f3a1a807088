// The stores are the system registry's roots.
#include "context.h"

namespace dezodi::cli {

std::string StoreLocation(platform::RegistryRoot root) {
  return root == platform::RegistryRoot::kLocalMachine
             ? "HKEY_LOCAL_MACHINE\\Software\\Varek Corporation"
             : "HKEY_CURRENT_USER\\Software\\Varek Corporation";
}

std::string WriteAccessHint(platform::RegistryRoot root, const std::string& command_line) {
  // Writing below HKEY_LOCAL_MACHINE normally takes elevation, so only this root gets the prompt
  // hint. command_line comes without the program's name, which is put before it here.
  if (root == platform::RegistryRoot::kLocalMachine)
    return "the machine-wide store needs an administrator: run `dezodi " + command_line +
           "` from an elevated prompt";
  return "check the key's permissions";
}

}  // namespace dezodi::cli
