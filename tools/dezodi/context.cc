#include "context.h"

#include <cstdlib>
#include <filesystem>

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

}  // namespace

Output& Context::out() {
  if (!out_) out_ = std::make_unique<Output>(json);
  return *out_;
}

void Context::StartLibrary() {
  if (started_) return;
  started_ = true;
  if (!registry_dir.empty()) {
#ifdef _WIN32
    out().Warn("--registry has no effect on Windows: the library uses the system registry");
#endif
    // Relative to where the command is given, as any path on its line; the
    // library takes only absolute ones.
    std::error_code ec;
    std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::u8path(registry_dir), ec);
    SetEnvironment("DEZODI_REGISTRY_DIR", ec ? registry_dir : absolute.u8string());
  }
  platform_ = platform::NewPlatform();
  CheckRegistryLocation();
  InitDEZODI();
  // Looks at the hives the library uses, through the tool's own registry.
  out().SetLockCheck([this] { return platform().registry().LockedHive(); });
}

// The library can only answer a failure value when a root's files cannot
// be trusted; the same look here lets the tool say which file and why.
void Context::CheckRegistryLocation() {
  std::string told;  // both roots may share a directory and its problem
  for (auto root : {platform::RegistryRoot::kLocalMachine, platform::RegistryRoot::kCurrentUser}) {
    platform::RootDiagnosis diagnosis = platform_->registry().DiagnoseRoot(root);
    if (diagnosis.error == platform::WinError::kBadPathname) throw UsageError(diagnosis.problem);
    if (!diagnosis.note.empty()) out().Warn(diagnosis.note);
    if (!platform::Succeeded(diagnosis.error) && diagnosis.problem != told) {
      out().Warn(diagnosis.problem);
      told = diagnosis.problem;
    }
  }
}

platform::Platform& Context::platform() {
  StartLibrary();
  return *platform_;
}

}  // namespace dezodi::cli
