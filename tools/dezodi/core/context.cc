#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/core.h"
#include "core/internal/data_dir.h"
#include "core/internal/library.h"
#include "core/internal/library_strings.h"
#include "core/internal/session.h"
#include "core/overlay/overlay_registry.h"
#include "dezodi/dezodi.h"

namespace dezodi::cli {
namespace {

void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

#ifndef _WIN32
// --registry must name a directory: the library would make any path it is
// given, so a typing error would start an empty registry silently.
// The same holds for DEZODI_REGISTRY_DIR (`given` names which).
void PrepareRegistryDirectory(const std::string& dir, bool init,
                              const std::string& given = "--registry") {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return;
  if (std::filesystem::exists(dir, ec)) throw UsageError(given + " " + dir + " is not a directory");
  if (!init) {
    throw UsageError(given + " " + dir +
                     " names no directory; create it with --init (dezodi --registry " + dir +
                     " --init ...)");
  }
  std::filesystem::create_directories(dir, ec);
  if (ec) throw UsageError("--init could not create " + dir + ": " + ec.message());
}
#endif

// How long one call waits for another process's lock of a hive, as
// people read it. Only the POSIX hives have such locks.
std::string LockBudgetText() {
#ifdef _WIN32
  return std::string();
#else
  const auto ms = platform::HiveCallScope::BusyBudget().count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
#endif
}

// The registry the library's process-wide state stores in: DEZODI_REGISTRY_DIR
// as the first run that stored had it ("" unset). The state opens the hives
// at its first call and keeps them, so a later run over another registry
// would store through the exports in the first one's.
std::optional<std::string>& LibraryRegistry() {
  static std::optional<std::string> bound;
  return bound;
}

void BindLibraryRegistry() {
#ifndef _WIN32
  const char* variable = std::getenv("DEZODI_REGISTRY_DIR");
  const std::string now = variable ? variable : "";
  std::optional<std::string>& bound = LibraryRegistry();
  if (!bound) {
    bound = now;
    return;
  }
  if (*bound == now) return;
  auto named = [](const std::string& dir) {
    return dir.empty() ? std::string("in the default location") : "in " + dir;
  };
  throw UsageError("this process's library already stores in the registry " + named(*bound) +
                   ", and keeps it: a command that stores in the registry " + named(now) +
                   " needs a process of its own (run dezodi again); nothing was stored");
#endif
}

}  // namespace

void ForgetLibraryRegistry() { LibraryRegistry().reset(); }

platform::RegistryRoot RootOf(Store store) {
  return store == Store::kMachine ? platform::RegistryRoot::kLocalMachine
                                  : platform::RegistryRoot::kCurrentUser;
}

Context::Context(std::ostream& out, std::ostream& err)
    : out_stream_(out), err_stream_(err), library_(std::make_unique<Library>(*this)) {}
Context::~Context() = default;

Context::Library::Library(Context& context) : context_(context) {}

Context::Library::~Library() {
  // The core's objects close their keys before the registry goes.
  Forget();
  power_.reset();
  language_.reset();
}

Context::Library& Context::library() { return *library_; }

Output& Context::out() {
  if (!out_) out_ = std::make_unique<Output>(json, out_stream_, err_stream_);
  return *out_;
}

void Context::StartLibrary() {
  if (library_->platform_) return;
  if (!registry_dir.empty()) {
#ifdef _WIN32
    out().Warn("--registry has no effect on Windows: the library uses the system registry");
#else
    PrepareRegistryDirectory(registry_dir, init);
#endif
    // Relative to where the command is given, as any path on its line; the
    // library takes only absolute ones.
    std::error_code ec;
    std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::u8path(registry_dir), ec);
    SetEnvironment("DEZODI_REGISTRY_DIR", ec ? registry_dir : absolute.u8string());
  }
#ifndef _WIN32
  else if (const char* variable = std::getenv("DEZODI_REGISTRY_DIR");
           variable && *variable == '/') {
    // A relative one is refused below, as the library refuses it.
    PrepareRegistryDirectory(variable, init, "DEZODI_REGISTRY_DIR");
  }
#endif
  if (stores) BindLibraryRegistry();
  library_->platform_ = platform::NewPlatform();
  library_->CheckRegistryLocation();
  InitDEZODI();
  // Looks at the hives the library uses, through the tool's own registry.
  out().SetLockCheck([this] { return library_->platform().registry().LockedHive(); },
                     LockBudgetText());
}

// The library can only answer a failure value when a root's files cannot
// be trusted; the same look here lets the tool say which file and why.
void Context::Library::CheckRegistryLocation() {
  std::string told;  // both roots may share a directory and its problem
  for (auto root : {platform::RegistryRoot::kLocalMachine, platform::RegistryRoot::kCurrentUser}) {
    platform::RootDiagnosis diagnosis = platform_->registry().DiagnoseRoot(root);
    if (diagnosis.error == platform::WinError::kBadPathname) throw UsageError(diagnosis.problem);
    if (!diagnosis.note.empty()) context_.out().Warn(diagnosis.note);
    if (!platform::Succeeded(diagnosis.error) && diagnosis.problem != told) {
      context_.out().Warn(diagnosis.problem);
      told = diagnosis.problem;
    }
  }
}

platform::Platform& Context::Library::platform() {
  context_.StartLibrary();
  return *platform_;
}

CoreSession& Context::Library::reading() {
  if (!reading_) {
    platform::Platform& tool = platform();
    overlay_ = std::make_unique<OverlayRegistry>(view());
    LibraryServices library = services();
    const std::string& data_dir = context_.data_dir;
    if (!data_dir.empty() && !data_module_) {
      std::error_code ec;
      if (!std::filesystem::is_directory(std::filesystem::u8path(data_dir), ec))
        throw UsageError("--data " + data_dir + ": no such directory");
      data_module_ = std::make_unique<DataDirModule>(tool.module(), data_dir);
      data_language_ = std::make_unique<DataDirLanguage>(library.language, data_dir);
    }
    if (data_module_) {
      reading_ = std::make_unique<CoreSession>(
          tool,
          LibraryServices{library.resources, *data_language_, library.power, data_module_.get()},
          *overlay_);
    } else {
      reading_ = std::make_unique<CoreSession>(tool, library, *overlay_);
    }
    if (context_.one_call) reading_->BeginCallScope();
  }
  return *reading_;
}

void Context::FinishReading() {
  if (!one_call || !library_->reading_) return;
  const platform::ScopeResult end = library_->reading_->EndCallScope();
  if (end.end != platform::ScopeEnd::kFailed) return;
  const platform::WinError error =
      end.error == platform::WinError::kSuccess ? platform::WinError::kGenFailure : end.error;
  const std::string locked = library_->platform().registry().LockedHive();
  if (!locked.empty()) {
    out().Fail(locked + ": another process holds this hive locked, and the command gave up " +
               "waiting for it; what it showed is not what is stored (run it again once that " +
               "process has let go)");
    return;
  }
  out().Fail("the store" + (end.hive.empty() ? std::string() : " " + end.hive) +
             " could not be read (" + platform::DescribeWinError(error) +
             "); what the command showed is not what is stored");
}

void Context::ForgetReading() { library_->Forget(); }

void Context::Library::Forget() {
  reading_.reset();
  overlay_.reset();
  // Their store may have changed too: copied again at the next look.
  stored_.reset();
  user_view_.reset();
}

CZELRegistry& Context::Library::stored() {
  if (!stored_) stored_ = std::make_unique<CZELRegistry>(view());
  return *stored_;
}

std::string Context::acting_user() { return ApplyingUser(for_user); }

platform::Registry& Context::Library::view() {
  const std::string user = context_.acting_user();
  if (user.empty()) return platform().registry();
  if (!user_view_) {
    std::string error;
    user_view_ = OpenUserView(context_, user, &error);
    if (!user_view_) throw UsageError(error + "; nothing was read");
    context_.out().doc()["user"] = user;
  }
  return *user_view_;
}

LibraryServices Context::Library::services() {
  if (!resources_) resources_ = std::make_unique<LibraryResources>(context_);
  return {*resources_, language(), power()};
}

platform::Language& Context::Library::language() {
  if (!language_) language_ = NewLibraryLanguage(context_);
  return *language_;
}

platform::Power& Context::Library::power() {
  if (!power_) power_ = NewLibraryPower(context_);
  return *power_;
}

std::string Context::StoreName(Store store) {
  StartLibrary();
  return StoreLocation(store);
}

bool Context::CheckWritable(Store store) {
  platform::Registry& registry = library_->platform().registry();
  const platform::RegistryRoot root = RootOf(store);
  std::unique_ptr<platform::RegistryKey> key;
  // "Software" is where both stores keep the utility's data; an empty store
  // has none yet, and its root tells.
  platform::WinError e =
      registry.OpenKey(root, Widen("Software"), platform::KeyAccess::kWrite, &key);
  if (e == platform::WinError::kFileNotFound)
    e = registry.OpenKey(root, ZELString(), platform::KeyAccess::kWrite, &key);
  if (e == platform::WinError::kSuccess) return true;
  out().Fail("the " + std::string(store == Store::kMachine ? "machine-wide" : "per-user") +
             " store refuses writes (" + StoreName(store) + ": " + platform::DescribeWinError(e) +
             "); " + WriteAccessHint(store, command_line));
  return false;
}

std::string CurrentLanguage(Context& ctx) {
  ZELString name;
  if (!ctx.library().language().GetUserLanguageName(&name)) return vocabulary::kFallbackLanguage;
  return ToUtf8(name);
}

}  // namespace dezodi::cli
