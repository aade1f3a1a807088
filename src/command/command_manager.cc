#include "command/command_manager.h"

#include <utility>

#include "registry/maintenance.h"

namespace dezodi {

CZELCommandManager::CZELCommandManager(platform::Platform& platform,
                                       std::function<CZELFunctionManager&()> function_manager)
    : platform_(platform),
      function_manager_(std::move(function_manager)),
      registry_(platform.registry()),
      loader_(platform) {}

// The list is emptied first; the registry object (closing its key) and then
// the list's storage go with the members.
CZELCommandManager::~CZELCommandManager() { ClearCommands(); }

// Deleted first to last; vector::clear leaves the order open.
void CZELCommandManager::ClearCommands() {
  for (auto& command : commands_) command.reset();
  commands_.clear();
}

int32_t CZELCommandManager::GetCommands(int32_t scheme) {
  ClearCommands();
  // A stored list wins over whatever the functions would give now.
  if (registry_.LoadCommands(scheme, commands_)) return 1;
  // Nothing usable stored (records a failed read appended are dropped by the
  // generation): generate, which may create the function manager.
  return CreateCommands(scheme, function_manager_().functions());
}

const CommandList* CZELCommandManager::GetCommandList(int32_t scheme) {
  return GetCommands(scheme) ? &commands_ : nullptr;
}

int32_t CZELCommandManager::CreateCommands(int32_t scheme, const FunctionMap& functions) {
  return Create(scheme, functions, /*per_user=*/false);
}

int32_t CZELCommandManager::CreateCommandsCU(int32_t scheme, const FunctionMap& functions) {
  return Create(scheme, functions, /*per_user=*/true);
}

int32_t CZELCommandManager::Create(int32_t scheme, const FunctionMap& functions, bool per_user) {
  ClearCommands();
  // The map is ordered by identifier, so each function's records follow
  // those of the functions with smaller identifiers.
  for (const auto& entry : functions) {
    if (!entry.second) continue;
    if (per_user) {
      loader_.BuildCommandsCU(*entry.second, scheme, commands_);
    } else {
      loader_.BuildCommands(*entry.second, scheme, commands_);
    }
  }
  // Stored also when empty. The list stays generated whatever the store says.
  return registry_.SaveCommands(scheme, commands_);
}

int32_t CZELCommandManager::UpdateHKLM(int32_t scheme) {
  return dezodi::UpdateHKLM(platform_.registry(), scheme);
}

int32_t CZELCommandManager::RepairRegistry(int32_t delete_flag) {
  return dezodi::RepairRegistry(platform_.registry(), delete_flag);
}

int32_t CZELCommandManager::DeleteRegistry() {
  // What the deletion did is not reported.
  registry_.DeleteRegistry();
  return 1;
}

}  // namespace dezodi
