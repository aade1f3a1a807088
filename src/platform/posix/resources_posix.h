#ifndef DEZODI_PLATFORM_POSIX_RESOURCES_POSIX_H_
#define DEZODI_PLATFORM_POSIX_RESOURCES_POSIX_H_

#include "platform/resources.h"

namespace dezodi::platform {

// The built-in string table, reachable once the library has been added to
// the (process-wide) chain of resource modules.
class PosixResources : public Resources {
 public:
  void AddLibraryToResourceChain() override;
  bool LookupString(uint32_t id, ZELString* text) override;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_RESOURCES_POSIX_H_
