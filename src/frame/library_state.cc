#include "frame/library_state.h"

#include "frame/library_state_test_helper.h"

namespace dezodi {

LibraryState::LibraryState(std::unique_ptr<platform::Platform> platform)
    : platform_(std::move(platform)),
      command_manager_(*platform_, [this]() -> CZELFunctionManager& { return function_manager(); }),
      parameter_store_(platform_->registry()) {
  // Attach step: nothing here can fail; the string table is made reachable
  // only by InitDEZODI.
}

LibraryState::~LibraryState() {
  // Detach step, before the static objects go.
  function_manager_.reset();
}

CZELFunctionManager& LibraryState::function_manager() {
  if (!function_manager_) {
    function_manager_ = std::make_unique<CZELFunctionManager>(*platform_, parameter_store_);
    function_manager_->Load();  // a failed load leaves an empty manager
  }
  return *function_manager_;
}

namespace {

// Owns the state for the time the library is loaded.
struct StateHolder {
  StateHolder() : state(std::make_unique<LibraryState>(platform::NewPlatform())) {}
  std::unique_ptr<LibraryState> state;
};

StateHolder& Holder() {
  static StateHolder holder;
  return holder;
}

// Constructs the state while the library loads, not at its first call.
[[maybe_unused]] const bool kLoadedAtStartup = (Holder(), true);

}  // namespace

LibraryState& State() { return *Holder().state; }
CZELCommandManager& GetCommandManager() { return State().command_manager(); }
CZELRegistry& GetParameterStore() { return State().parameter_store(); }
CZELFunctionManager& GetFunctionManager() { return State().function_manager(); }

void LibraryStateTestHelper::Reload(std::unique_ptr<platform::Platform> platform) {
  Holder().state.reset();
  if (!platform) platform = platform::NewPlatform();
  Holder().state = std::make_unique<LibraryState>(std::move(platform));
}

bool LibraryStateTestHelper::HasFunctionManager() { return State().has_function_manager(); }

}  // namespace dezodi
