#ifndef DEZODI_PLATFORM_WIN32_POWER_WIN32_H_
#define DEZODI_PLATFORM_WIN32_POWER_WIN32_H_

#include "platform/power.h"

namespace dezodi::platform {

// "PowrProf.dll" loaded with LoadLibraryW for each request, its
// PowerReadFriendlyName found with GetProcAddress, released with FreeLibrary.
class Win32Power : public Power {
 public:
  std::unique_ptr<PowerLibrary> LoadPowerLibrary() override;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN32_POWER_WIN32_H_
