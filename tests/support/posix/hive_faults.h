// Test hooks for the POSIX hives: injected write failures. The library never
// calls these; tests elsewhere use them because they cannot reach SQLite.
#ifndef DEZODI_PLATFORM_POSIX_HIVE_FAULTS_H_
#define DEZODI_PLATFORM_POSIX_HIVE_FAULTS_H_

#include <string>

#include "dezodi/dezodi.h"
#include "platform/registry.h"
#include "platform/win_error.h"

namespace dezodi::platform {

// From now on every SetValue of a value named `value_name` (any case, any
// key) in `root`'s hive in `registry_dir` (a DEZODI_REGISTRY_DIR) fails with
// kWriteFault and stores nothing, in this process and every other, until
// the fault is removed. The fault is kept in the hive file itself. Creates
// the hive when it does not exist yet. Returns the failure to install it.
WinError InjectValueWriteFault(const std::string& registry_dir, RegistryRoot root,
                               const ZELString& value_name);

// Removes that fault again; no fault installed is no error.
WinError RemoveValueWriteFault(const std::string& registry_dir, RegistryRoot root,
                               const ZELString& value_name);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_HIVE_FAULTS_H_
