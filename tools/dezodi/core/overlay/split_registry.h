// A registry whose two roots are served by two registries: the machine-wide
// store by one, the per-user store by another (another user's, under an
// overlay, when root applies for them).
#ifndef DEZODI_TOOLS_DEZODI_CORE_OVERLAY_SPLIT_REGISTRY_H_
#define DEZODI_TOOLS_DEZODI_CORE_OVERLAY_SPLIT_REGISTRY_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace dezodi::cli {

class SplitRegistry : public platform::Registry {
 public:
  SplitRegistry(platform::Registry& machine, platform::Registry& user)
      : machine_(machine), user_(user) {}

  platform::WinError OpenKey(platform::RegistryRoot root, const ZELString& path,
                             platform::KeyAccess access,
                             std::unique_ptr<platform::RegistryKey>* key) override;
  platform::WinError OpenSubKey(platform::RegistryKey& parent, const ZELString& path,
                                platform::KeyAccess access,
                                std::unique_ptr<platform::RegistryKey>* key) override;
  platform::WinError CreateKey(platform::RegistryRoot root, const ZELString& path,
                               platform::KeyAccess access,
                               std::unique_ptr<platform::RegistryKey>* key) override;
  platform::WinError QueryValue(platform::RegistryKey& key, const ZELString& name,
                                platform::ValueType* type, uint8_t* data, uint32_t* size) override;
  platform::WinError SetValue(platform::RegistryKey& key, const ZELString& name,
                              platform::ValueType type, const uint8_t* data,
                              uint32_t size) override;
  platform::WinError DeleteValue(platform::RegistryKey& key, const ZELString& name) override;
  platform::WinError EnumKey(platform::RegistryKey& key, uint32_t index, ZELCHAR* name,
                             uint32_t* name_chars) override;
  platform::WinError EnumValue(platform::RegistryKey& key, uint32_t index, ZELString* name,
                               platform::ValueType* type, std::vector<uint8_t>* data) override;
  platform::WinError DeleteKey(platform::RegistryKey& parent, const ZELString& subkey) override;
  platform::WinError DeleteTree(platform::RegistryKey& parent, const ZELString& subkey) override;
  platform::RootDiagnosis DiagnoseRoot(platform::RegistryRoot root) override;
  void BeginAtomicScope() override;
  // The per-user side ends first; when it does not commit, the machine-wide
  // side is failed too, so a call stores in both or in neither.
  platform::ScopeResult EndAtomicScope() override;
  std::string LockedHive() override;
  void FailAtomicScope(platform::WinError error) override;

 private:
  class Key;
  platform::Registry& Of(platform::RegistryRoot root);
  static Key* Own(platform::RegistryKey& key);
  platform::WinError Wrap(platform::RegistryRoot root, platform::WinError e,
                          std::unique_ptr<platform::RegistryKey> inner,
                          std::unique_ptr<platform::RegistryKey>* key);

  platform::Registry& machine_;
  platform::Registry& user_;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_OVERLAY_SPLIT_REGISTRY_H_
