// The library's own core, run inside the tool over a registry of the tool's
// choosing: the reading commands use it over the overlay, so a request that
// stores (the defaults a reading falls back to, a generated list) shows its
// answer and keeps nothing. The platform's other services are the tool's.
#ifndef DEZODI_TOOLS_DEZODI_CORE_INTERNAL_SESSION_H_
#define DEZODI_TOOLS_DEZODI_CORE_INTERNAL_SESSION_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/internal/library.h"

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
  // Ends that call now and tells how it ended (kCommitted when there was
  // none): a reading command whose call failed has shown what a failed
  // read gave, not what is stored.
  platform::ScopeResult EndCallScope();

 private:
  class SessionPlatform;
  std::unique_ptr<SessionPlatform> platform_;
  CZELCommandManager commands_;
  CZELRegistry store_;
  std::unique_ptr<CZELFunctionManager> functions_;
  std::optional<CallContext> call_scope_;
};

class OverlayRegistry;

// The library's side of a run: the tool's own platform services (for the
// registry and the profile reader, which no export offers) and the
// library's core over a registry overlay for the commands that only read.
class Context::Library {
 public:
  explicit Library(Context& context);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Tells what makes a root's hives unusable (a warning naming the file);
  // a relative or empty location is a UsageError.
  void CheckRegistryLocation();

  // The tool's own platform services, after StartLibrary.
  platform::Platform& platform();
  // The library's core over an overlay of the registry: reads see the
  // stores, writes stay in memory and are dropped at the end of the run.
  CoreSession& reading();
  // The parameter and list store over the real registry, only ever read
  // (values stored by the library's own fallbacks in reading() must not be
  // taken for what a user stored).
  CZELRegistry& stored();
  // The services the core must find as the library finds them.
  LibraryServices services();
  // The library's language and power services, made at the first call and
  // kept for this run (one definition of the making per platform).
  platform::Language& language();
  platform::Power& power();
  // Drops the reading session and the copies of the stores.
  void Forget();

  // The data files' readers of DataFiles(), made at the first call.
  std::unique_ptr<DataFileReader> data_files;

 private:
  friend class Context;
  // Acting for another user: the machine-wide store with their store.
  platform::Registry& view();

  Context& context_;
  std::unique_ptr<platform::Platform> platform_;
  std::unique_ptr<platform::Resources> resources_;
  std::unique_ptr<platform::Language> language_;
  std::unique_ptr<platform::Power> power_;
  std::unique_ptr<OverlayRegistry> overlay_;
  std::unique_ptr<CoreSession> reading_;
  std::unique_ptr<platform::Module> data_module_;
  std::unique_ptr<platform::Language> data_language_;
  std::unique_ptr<CZELRegistry> stored_;
  std::unique_ptr<platform::Registry> user_view_;
};

// Shorthands for the door's own code.
inline platform::Platform& ToolPlatform(Context& ctx) { return ctx.library().platform(); }
inline CoreSession& Reading(Context& ctx) { return ctx.library().reading(); }
inline CZELRegistry& Stored(Context& ctx) { return ctx.library().stored(); }

platform::RegistryRoot RootOf(Store store);

// The registry a command acting for `user` reads: the machine-wide store,
// and `user`'s per-user store from a private copy (empty when they have
// none), only read: writes stay in memory. Null with *error when their
// store cannot be read.
std::unique_ptr<platform::Registry> OpenUserView(Context& context, const std::string& user,
                                                 std::string* error);

// The schemes as ListSchemes gives them, and the error of a store that
// could not be read.
std::vector<SchemeInfo> ListSchemesIn(CoreSession& session, platform::WinError* fault);
// The English name of the scheme with `guid`: the text an indirect
// FriendlyName ("@file,-2,Balanced") carries, or a plain one as it is; ""
// when there is none.
std::string EnglishSchemeName(CoreSession& session, const std::string& guid);
// A path the library joins with '\' as this platform's file system names
// it ('/' on POSIX), for messages and for opening the file.
std::string ShownFilePath(const ZELString& path);
std::vector<tag_ZELCOMMAND> CopyRecords(const CommandList& list);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_INTERNAL_SESSION_H_
