// The one DWORD value "v" that the POSIX hive scope tests write and read.
#ifndef DEZODI_TESTS_PLATFORM_HIVE_VALUES_POSIX_H_
#define DEZODI_TESTS_PLATFORM_HIVE_VALUES_POSIX_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/posix/registry_posix.h"
#include "platform/text.h"

namespace dezodi::testing {

// Creates `path` and sets its DWORD "v".
inline platform::WinError WriteDword(platform::PosixRegistry& registry, platform::RegistryRoot root,
                                     const std::string& path, uint32_t value) {
  std::unique_ptr<platform::RegistryKey> key;
  platform::WinError e =
      registry.CreateKey(root, FromUtf8(path), platform::KeyAccess::kAllAccess, &key);
  if (e != platform::WinError::kSuccess) return e;
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  return registry.SetValue(*key, Widen("v"), platform::ValueType::kDword, bytes, 4);
}

// The DWORD "v" of `path`; -1 when the key or value is missing.
inline int64_t ReadDword(platform::PosixRegistry& registry, platform::RegistryRoot root,
                         const std::string& path) {
  std::unique_ptr<platform::RegistryKey> key;
  if (registry.OpenKey(root, FromUtf8(path), platform::KeyAccess::kRead, &key) !=
      platform::WinError::kSuccess)
    return -1;
  uint32_t value = 0;
  uint32_t size = 4;
  if (registry.QueryValue(*key, Widen("v"), nullptr, reinterpret_cast<uint8_t*>(&value), &size) !=
      platform::WinError::kSuccess)
    return -1;
  return value;
}

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_PLATFORM_HIVE_VALUES_POSIX_H_
