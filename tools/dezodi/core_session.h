// The library's own core, run inside the tool over a registry of the tool's
// choosing: the reading commands use it over the overlay, so a request that
// stores (the defaults a reading falls back to, a generated list) shows its
// answer and keeps nothing. The platform's other services are the tool's.
#ifndef DEZODI_TOOLS_DEZODI_CORE_SESSION_H_
#define DEZODI_TOOLS_DEZODI_CORE_SESSION_H_

#include <memory>

#include "command/command_manager.h"
#include "function/function_manager.h"
#include "platform/platform.h"
#include "registry/zel_registry.h"

namespace dezodi::cli {

class CoreSession {
 public:
  // `services`, `resources`, `language` and `registry` outlive the session.
  // `module`, when given, stands for the services' module lookup (--data).
  CoreSession(platform::Platform& services, platform::Resources& resources,
              platform::Language& language, platform::Registry& registry,
              platform::Module* module = nullptr);
  ~CoreSession();
  CoreSession(const CoreSession&) = delete;
  CoreSession& operator=(const CoreSession&) = delete;

  platform::Platform& platform();
  platform::Registry& registry() { return platform().registry(); }
  CZELRegistry& store() { return store_; }
  // Created and loaded at the first call, as the library does.
  CZELFunctionManager& functions();
  CZELCommandManager& commands() { return commands_; }

 private:
  class SessionPlatform;
  std::unique_ptr<SessionPlatform> platform_;
  CZELCommandManager commands_;
  CZELRegistry store_;
  std::unique_ptr<CZELFunctionManager> functions_;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_SESSION_H_
