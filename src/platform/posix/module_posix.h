#ifndef DEZODI_PLATFORM_POSIX_MODULE_POSIX_H_
#define DEZODI_PLATFORM_POSIX_MODULE_POSIX_H_

#include <string>

#include "platform/module.h"

namespace dezodi::platform {

// Finds loaded shared objects by file name, a shared library also by its
// versioned names ("libx.so" finds "libx.so.1" and "libx.so.1.0.0"); the
// host program otherwise.
// Paths are absolute, as the loader opened the object (symbolic links in
// them are not resolved).
class PosixModule : public Module {
 public:
  ZELString GetModulePath(const ZELString& file_name) override;
  ZELString RemoveFileSpec(const ZELString& path) override;
};

// The directory of the module that contains this code (the shared library,
// or the program it is linked into). UTF-8.
std::string OwnModuleDirectory();

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_MODULE_POSIX_H_
