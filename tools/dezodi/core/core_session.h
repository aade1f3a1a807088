// The library's own core, run inside the tool over a registry of the tool's
// choosing: the reading commands use it over the overlay, so a request that
// stores (the defaults a reading falls back to, a generated list) shows its
// answer and keeps nothing. The platform's other services are the tool's.
#ifndef DEZODI_TOOLS_DEZODI_CORE_CORE_SESSION_H_
#define DEZODI_TOOLS_DEZODI_CORE_CORE_SESSION_H_

#include <memory>
#include <optional>

#include "core/library.h"

namespace dezodi::cli {

// The services that must be found as the library finds them (its string
// table, its language folders, the scheme names in the user's language),
// where the tool's own copy of the platform layer would look beside the
// tool.
struct LibraryServices {
  platform::Resources& resources;
  platform::Language& language;
  platform::Power& power;
  // Where the module lies, when not where the services find it (--data).
  platform::Module* module = nullptr;
};

class CoreSession {
 public:
  // `services`, `library` and `registry` outlive the session.
  CoreSession(platform::Platform& services, const LibraryServices& library,
              platform::Registry& registry);
  ~CoreSession();
  CoreSession(const CoreSession&) = delete;
  CoreSession& operator=(const CoreSession&) = delete;

  platform::Platform& platform();
  platform::Registry& registry() { return platform().registry(); }
  CZELRegistry& store() { return store_; }
  // Created and loaded at the first call, as the library does.
  CZELFunctionManager& functions();
  CZELCommandManager& commands() { return commands_; }

  // Makes the rest of the session one call, as an export's body is: one
  // snapshot of the registry, one look at each data file, the scheme's
  // identity and the files' locations looked up once. Ends with the
  // session. Only for a command that stores nothing through anything else
  // meanwhile.
  void BeginCallScope();

 private:
  class SessionPlatform;
  std::unique_ptr<SessionPlatform> platform_;
  CZELCommandManager commands_;
  CZELRegistry store_;
  std::unique_ptr<CZELFunctionManager> functions_;
  std::optional<CallContext> call_scope_;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_CORE_SESSION_H_
