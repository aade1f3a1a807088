// Owns a scheme's current command list: read from the machine-wide store,
// or generated from the functions and stored for the current user.
#ifndef DEZODI_COMMAND_COMMAND_MANAGER_H_
#define DEZODI_COMMAND_COMMAND_MANAGER_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "command/command_def_loader.h"
#include "function/function_manager.h"
#include "platform/platform.h"
#include "registry/command_object.h"
#include "registry/zel_registry.h"

namespace dezodi {

class CZELCommandManager {
 public:
  // `function_manager` gives the (lazily created) function manager when a
  // list has to be generated.
  CZELCommandManager(platform::Platform& platform,
                     std::function<CZELFunctionManager&()> function_manager);
  virtual ~CZELCommandManager();

  void ClearCommands();
  // 1 when the list holds the scheme's commands (stored or generated and
  // stored); 0 when generation could not be stored.
  int32_t GetCommands(int32_t scheme);
  // The list after GetCommands; null on failure.
  const CommandList* GetCommandList(int32_t scheme);
  int32_t CreateCommands(int32_t scheme, const FunctionMap& functions);
  int32_t CreateCommandsCU(int32_t scheme, const FunctionMap& functions);

  int32_t UpdateHKLM(int32_t scheme);
  int32_t RepairRegistry(int32_t delete_flag);
  int32_t DeleteRegistry();  // always 1

  const CommandList& commands() const { return commands_; }

 private:
  int32_t Create(int32_t scheme, const FunctionMap& functions, bool per_user);

  platform::Platform& platform_;
  std::function<CZELFunctionManager&()> function_manager_;
  CommandList commands_;
  CZELRegistry registry_;
  // One reader for every generation, so its buffers keep their storage.
  CZELCommandDefLoader loader_;
};

}  // namespace dezodi

#endif  // DEZODI_COMMAND_COMMAND_MANAGER_H_
