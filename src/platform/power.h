// The operating system's power-management library.
#ifndef DEZODI_PLATFORM_POWER_H_
#define DEZODI_PLATFORM_POWER_H_

#include <cstdint>
#include <memory>

#include "platform/win_error.h"

namespace dezodi::platform {

// A GUID record: a 32-bit value, two 16-bit values, eight bytes.
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
};

// The power library while it is loaded; unloaded when destroyed.
class PowerLibrary {
 public:
  virtual ~PowerLibrary() = default;

  // The friendly name of `scheme` as a terminated UTF-16 text in `buffer`.
  // *buffer_bytes: the buffer size on entry, the bytes needed or written on
  // return. kSuccess on success; any other code is failure.
  virtual WinError ReadFriendlyName(const Guid& scheme, uint8_t* buffer,
                                    uint32_t* buffer_bytes) = 0;
};

class Power {
 public:
  virtual ~Power() = default;

  // Loads the power library for one request. Null when it is missing or does
  // not offer the friendly-name reading.
  virtual std::unique_ptr<PowerLibrary> LoadPowerLibrary() = 0;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POWER_H_
