// Test hooks for the POSIX hives: injected write failures, kept in the hive
// file itself so that they reach the library in another process or loaded
// as the shared library.
#ifndef DEZODI_TESTS_SUPPORT_POSIX_HIVE_FAULTS_H_
#define DEZODI_TESTS_SUPPORT_POSIX_HIVE_FAULTS_H_

#include <string>

#include "dezodi/dezodi.h"
#include "platform/registry.h"
#include "platform/win_error.h"

namespace dezodi::testing {

// From now on every SetValue of a value named `value_name` (any case, any
// key) in `root`'s hive in `registry_dir` (a DEZODI_REGISTRY_DIR) fails with
// kWriteFault and stores nothing, in this process and every other, until
// the fault is removed. The fault is kept in the hive file itself. Creates
// the hive when it does not exist yet. Returns the failure to install it.
platform::WinError InjectValueWriteFault(const std::string& registry_dir,
                                         platform::RegistryRoot root, const ZELString& value_name);

// Removes that fault again; no fault installed is no error.
platform::WinError RemoveValueWriteFault(const std::string& registry_dir,
                                         platform::RegistryRoot root, const ZELString& value_name);

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_SUPPORT_POSIX_HIVE_FAULTS_H_
