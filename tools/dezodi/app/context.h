// State shared by the commands of one run: the global options, the output,
// the library's start, the tool's own platform services (for the registry
// and the profile reader, which no export offers) and the library's core
// over a registry overlay for the commands that only read.
#ifndef DEZODI_TOOLS_DEZODI_APP_CONTEXT_H_
#define DEZODI_TOOLS_DEZODI_APP_CONTEXT_H_

#include <memory>
#include <ostream>
#include <string>

#include "core/library.h"
#include "output/output.h"

namespace dezodi::cli {

class CoreSession;
class OverlayRegistry;
struct LibraryServices;

class Context {
 public:
  // `out` and `err` stand for standard output and standard error.
  Context(std::ostream& out, std::ostream& err);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Set before the command runs when it only reads: its reading session is
  // then one call scope.
  bool one_call = false;
  // Set before the command runs when it may store: through the library's
  // exports, whose process-wide state keeps the registry it first used.
  bool stores = false;

  // Global options, filled by the command-line parser.
  bool json = false;
  bool init = false;
  std::string registry_dir;
  // --data: the reading commands take the data files from here.
  std::string data_dir;
  // The command line after the program's name, for the hints in messages.
  std::string command_line;
  // --for-user: whose per-user store the commands use (POSIX, as root).
  std::string for_user;

  // The user the commands act for: --for-user, else the one who ran sudo;
  // "" for the current user.
  std::string acting_user();

  Output& out();

  // Points the registry at `registry_dir` (when given, made absolute),
  // checks the hives' location and calls InitDEZODI, once. The library
  // reads DEZODI_REGISTRY_DIR at its first registry access, so this runs
  // before any other export. A directory that does not exist is a usage
  // error unless --init creates it. A run that stores over another registry
  // than the one this process's library already stores in is a usage error:
  // the library keeps the hives it opened first.
  void StartLibrary();

  // The tool's own platform services, after StartLibrary.
  platform::Platform& platform();

  // The library's core over an overlay of the registry: reads see the
  // stores, writes stay in memory and are dropped at the end of the run.
  CoreSession& reading();
  // After a reading command: when its one call failed (a fault, or a lock
  // held past the budget), fails the command naming the hive, its holder
  // when the system tells it, and the cause.
  void FinishReading();
  // Drops what the overlay holds, so the next reading() sees what a writing
  // command has just stored.
  void ForgetReading();

  // The parameter and list store over the real registry, only ever read
  // (values stored by the library's own fallbacks in reading() must not be
  // taken for what a user stored).
  CZELRegistry& stored();

  // The services the core must find as the library finds them.
  LibraryServices library_services();
  // The library's language and power services, made at the first call and
  // kept for this run (one definition of the making per platform).
  platform::Language& library_language();
  platform::Power& library_power();

  // The store of `root` as a user finds it: the hive file on POSIX, the
  // registry root on Windows.
  std::string StoreName(platform::RegistryRoot root);

  // True when the store of `root` takes writes; otherwise reports, with the
  // store's name and the way to get the right, and returns false.
  bool CheckWritable(platform::RegistryRoot root);

 private:
  // Tells what makes a root's hives unusable (a warning naming the file);
  // a relative or empty location is a UsageError.
  void CheckRegistryLocation();

  std::ostream& out_stream_;
  std::ostream& err_stream_;
  std::unique_ptr<Output> out_;
  std::unique_ptr<platform::Platform> platform_;
  std::unique_ptr<platform::Resources> library_resources_;
  std::unique_ptr<platform::Language> library_language_;
  std::unique_ptr<platform::Power> library_power_;
  std::unique_ptr<OverlayRegistry> overlay_;
  std::unique_ptr<CoreSession> reading_;
  std::unique_ptr<platform::Module> data_module_;
  std::unique_ptr<platform::Language> data_language_;
  std::unique_ptr<CZELRegistry> stored_;
  // Acting for another user: the machine-wide store with their store.
  platform::Registry& view();
  std::unique_ptr<platform::Registry> user_view_;
  bool started_ = false;
};

// The library's state in this process was loaded anew: the next run that
// stores may use another registry (see Context::StartLibrary).
void ForgetLibraryRegistry();

// Where the store of `root` lies; one definition per platform.
std::string StoreLocation(platform::RegistryRoot root);
// The next step when the store of `root` refuses writes.
std::string WriteAccessHint(platform::RegistryRoot root, const std::string& command_line);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_APP_CONTEXT_H_
