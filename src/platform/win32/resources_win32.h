#ifndef DEZODI_PLATFORM_WIN32_RESOURCES_WIN32_H_
#define DEZODI_PLATFORM_WIN32_RESOURCES_WIN32_H_

#include <vector>

#include "platform/resources.h"
#include "platform/win32/windows_api.h"

namespace dezodi::platform {

// A chain of resource modules searched in order, as the host framework's
// chain would be. There is no class library here, so the chain is ours.
// Like the rest of the library it is used from one thread at a time.
class ResourceChain {
 public:
  // Appends `module` unless it is already in the chain.
  void Add(HMODULE module);
  // The text of string `id` from the first module whose table has a
  // non-empty entry with that number.
  bool Lookup(uint32_t id, ZELString* text) const;

 private:
  std::vector<HMODULE> modules_;
};

// The process's chain: it outlives every library state, like the host's.
ResourceChain& ProcessResourceChain();

// Records the library's own module (DllMain does, at process attach).
void SetLibraryModule(HMODULE module);
// The recorded module; without one (the library linked into a program), the
// module that holds this code.
HMODULE LibraryModule();

// AddLibraryToResourceChain puts the library's module into the process's
// chain; LookupString searches it with LoadStringW.
class Win32Resources : public Resources {
 public:
  void AddLibraryToResourceChain() override;
  bool LookupString(uint32_t id, ZELString* text) override;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN32_RESOURCES_WIN32_H_
