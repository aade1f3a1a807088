// Power scheme friendly names on POSIX, read from our own registry.
#ifndef DEZODI_PLATFORM_POSIX_POWER_POSIX_H_
#define DEZODI_PLATFORM_POSIX_POWER_POSIX_H_

#include <memory>

#include "platform/posix/module_strings_posix.h"
#include "platform/power.h"
#include "platform/registry.h"

namespace dezodi::platform {

// The friendly name of a scheme is the string value "FriendlyName" of the
// local machine key
// "SYSTEM\ControlSet001\Control\Power\User\PowerSchemes\<guid>", the GUID
// written in lower case with hyphens and without braces. A value in the
// indirect form "@<file>,-<number>,<text>" is resolved in the user's
// language from our string table for <file>, else names <text>
// (module_strings_posix.h).
// ReadFriendlyName: missing key or value, or a value that is not a string:
// kFileNotFound. A name (UTF-16, with terminator) larger than *buffer_bytes:
// kMoreData with the bytes needed in *buffer_bytes, buffer untouched; a
// null buffer asks for that size (kSuccess). Success writes the terminated
// name and its size in bytes.
// The library is always there: LoadPowerLibrary never returns null.
class PosixPower : public Power {
 public:
  PosixPower(Registry& registry, Language& language, ProfileReader& profile)
      : registry_(registry), strings_(language, profile) {}
  std::unique_ptr<PowerLibrary> LoadPowerLibrary() override;

 private:
  Registry& registry_;
  ModuleStrings strings_;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_POWER_POSIX_H_
