// The library's string table, reached through the host's chain of resource
// modules once the library has been added to it.
#ifndef DEZODI_PLATFORM_RESOURCES_H_
#define DEZODI_PLATFORM_RESOURCES_H_

#include <cstdint>

#include "dezodi/dezodi.h"

namespace dezodi::platform {

class Resources {
 public:
  virtual ~Resources() = default;

  // Adds the library's string table to the chain that LookupString searches.
  virtual void AddLibraryToResourceChain() = 0;

  // Text of string `id`. False when the chain holds no such (non-empty) entry,
  // in particular before AddLibraryToResourceChain.
  virtual bool LookupString(uint32_t id, ZELString* text) = 0;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_RESOURCES_H_
