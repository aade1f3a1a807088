#include "context.h"

#include <cstdlib>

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
    SetEnvironment("DEZODI_REGISTRY_DIR", registry_dir);
  }
  InitDEZODI();
  // Looks at the hives the library uses, through the tool's own registry.
  out().SetLockCheck([this] { return platform().registry().LockedHive(); });
}

platform::Platform& Context::platform() {
  StartLibrary();
  if (!platform_) platform_ = platform::NewPlatform();
  return *platform_;
}

}  // namespace dezodi::cli
