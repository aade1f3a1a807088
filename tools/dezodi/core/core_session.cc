/*
 * Runs the library's command manager, registry store and function manager over a composed
 * platform: registry from the caller, resources, language and power from the library's services,
 * the rest from the tool's. The function manager is loaded at first use. An optional call scope
 * can span the session.
 */
#include "core/internal/session.h"

namespace dezodi::cli {

class CoreSession::SessionPlatform : public platform::Platform {
 public:
  SessionPlatform(platform::Platform& services, const LibraryServices& library,
                  platform::Registry& registry)
      : services_(services), library_(library), registry_(registry) {}
  platform::Registry& registry() override { return registry_; }
  platform::ProfileReader& profile() override { return services_.profile(); }
  platform::TextFileReader& text_files() override { return services_.text_files(); }
  platform::Resources& resources() override { return library_.resources; }
  // A null module leaves the services' own in charge.
  platform::Module& module() override {
    return library_.module ? *library_.module : services_.module();
  }
  platform::Language& language() override { return library_.language; }
  platform::Power& power() override { return library_.power; }
  platform::Collation& collation() override { return services_.collation(); }

 private:
  platform::Platform& services_;
  LibraryServices library_;
  platform::Registry& registry_;
};

// commands_ is constructed before store_ and functions_, so it gets a callback instead of a
// manager; functions() builds one when first asked.
CoreSession::CoreSession(platform::Platform& services, const LibraryServices& library,
                         platform::Registry& registry)
    : platform_(std::make_unique<SessionPlatform>(services, library, registry)),
      commands_(*platform_, [this]() -> CZELFunctionManager& { return functions(); }),
      store_(platform_->registry()) {}

// The function manager goes first, as when the library unloads; the call
// ends before the platform it runs on goes.
CoreSession::~CoreSession() {
  functions_.reset();
  if (call_scope_) call_scope_->End();
}

void CoreSession::BeginCallScope() {
  if (!call_scope_) call_scope_.emplace(*platform_);
}

// The ended scope stays in call_scope_, so a later BeginCallScope opens no other and the
// destructor calls End again. With none opened, the result is a default one.
platform::ScopeResult CoreSession::EndCallScope() {
  return call_scope_ ? call_scope_->End() : platform::ScopeResult{};
}

platform::Platform& CoreSession::platform() { return *platform_; }

CZELFunctionManager& CoreSession::functions() {
  if (!functions_) {
    functions_ = std::make_unique<CZELFunctionManager>(*platform_, store_);
    functions_->Load();
  }
  return *functions_;
}

}  // namespace dezodi::cli
