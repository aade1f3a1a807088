// The objects that live as long as the library is loaded, created and
// destroyed in a fixed order:
//   load:   platform, command manager, parameter store, then the attach step;
//   unload: the detach step (deletes the function manager if it exists),
//           then parameter store, command manager, platform.
// The function manager is created and loaded on first use and never again.
#ifndef DEZODI_FRAME_LIBRARY_STATE_H_
#define DEZODI_FRAME_LIBRARY_STATE_H_

#include <memory>

#include "command/command_manager.h"
#include "function/function_manager.h"
#include "platform/platform.h"
#include "registry/zel_registry.h"

namespace dezodi {

class LibraryState {
 public:
  explicit LibraryState(std::unique_ptr<platform::Platform> platform);
  ~LibraryState();

  LibraryState(const LibraryState&) = delete;
  LibraryState& operator=(const LibraryState&) = delete;

  platform::Platform& platform() { return *platform_; }
  CZELCommandManager& command_manager() { return command_manager_; }
  CZELRegistry& parameter_store() { return parameter_store_; }
  // Creates and loads the function manager at the first call.
  CZELFunctionManager& function_manager();
  bool has_function_manager() const { return function_manager_ != nullptr; }

 private:
  std::unique_ptr<platform::Platform> platform_;
  CZELCommandManager command_manager_;
  CZELRegistry parameter_store_;
  std::unique_ptr<CZELFunctionManager> function_manager_;
};

// The library's one state, made at load.
LibraryState& State();

CZELCommandManager& GetCommandManager();
CZELRegistry& GetParameterStore();
CZELFunctionManager& GetFunctionManager();

}  // namespace dezodi

#endif  // DEZODI_FRAME_LIBRARY_STATE_H_
