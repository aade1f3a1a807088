#ifndef DEZODI_PLATFORM_WIN32_REGISTRY_WIN32_H_
#define DEZODI_PLATFORM_WIN32_REGISTRY_WIN32_H_

#include "platform/registry.h"

namespace dezodi::platform {

// The Windows registry through the advapi32 functions, one call per
// operation; their results are passed on as they are. Every write is
// durable at once, so the atomic scope commits nothing.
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
  WinError DeleteTree(RegistryKey& parent, const ZELString& subkey) override;
  // Writes are not undone, but after one of the registry's own I/O or
  // corruption errors the scope's further operations answer that error and
  // write nothing, and its End answers kFailed.
  void BeginAtomicScope() override;
  ScopeResult EndAtomicScope() override;
  void FailAtomicScope(WinError error) override;

 private:
  // Notes a registry fault of the open scope; returns `error`.
  WinError Checked(WinError error);

  int depth_ = 0;
  WinError fault_ = WinError::kSuccess;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN32_REGISTRY_WIN32_H_
