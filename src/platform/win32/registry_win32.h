#ifndef DEZODI_PLATFORM_WIN32_REGISTRY_WIN32_H_
#define DEZODI_PLATFORM_WIN32_REGISTRY_WIN32_H_

#include "platform/registry.h"

namespace dezodi::platform {

// The Windows registry through the advapi32 functions, one call per
// operation; their results are passed on as they are. Every write is
// durable at once, so the atomic scope does nothing.
class Win32Registry : public Registry {
 public:
  WinError OpenKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                   std::unique_ptr<RegistryKey>* key) override;
  WinError OpenSubKey(RegistryKey& parent, const ZELString& path, KeyAccess access,
                      std::unique_ptr<RegistryKey>* key) override;
  WinError CreateKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                     std::unique_ptr<RegistryKey>* key) override;
  WinError QueryValue(RegistryKey& key, const ZELString& name, ValueType* type, uint8_t* data,
                      uint32_t* size) override;
  WinError SetValue(RegistryKey& key, const ZELString& name, ValueType type, const uint8_t* data,
                    uint32_t size) override;
  WinError DeleteValue(RegistryKey& key, const ZELString& name) override;
  WinError EnumKey(RegistryKey& key, uint32_t index, ZELCHAR* name, uint32_t* name_chars) override;
  WinError EnumValue(RegistryKey& key, uint32_t index, ZELString* name, ValueType* type,
                     std::vector<uint8_t>* data) override;
  WinError DeleteKey(RegistryKey& parent, const ZELString& subkey) override;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN32_REGISTRY_WIN32_H_
