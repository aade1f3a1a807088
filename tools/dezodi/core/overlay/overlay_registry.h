// A registry that reads through to another one and keeps every write in
// memory: keys created, values set or deleted and keys deleted are seen by
// later calls through the overlay, and the registry below is only ever
// opened for reading. The reading commands run the library's own code over
// it, so what a request would store is shown and never kept.
#ifndef DEZODI_TOOLS_DEZODI_CORE_OVERLAY_OVERLAY_REGISTRY_H_
#define DEZODI_TOOLS_DEZODI_CORE_OVERLAY_OVERLAY_REGISTRY_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace dezodi::cli {

class OverlayRegistry : public platform::Registry {
 public:
  explicit OverlayRegistry(platform::Registry& base) : base_(base) {}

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

  // The registry below answers for where its data lie and for the scope, so
  // that what a call reads there is one consistent state.
  platform::RootDiagnosis DiagnoseRoot(platform::RegistryRoot root) override {
    return base_.DiagnoseRoot(root);
  }
  void BeginAtomicScope() override {
    Forget();
    base_.BeginAtomicScope();
  }
  platform::ScopeResult EndAtomicScope() override {
    Forget();
    return base_.EndAtomicScope();
  }
  std::string LockedHive() override { return base_.LockedHive(); }
  void FailAtomicScope(platform::WinError error) override { base_.FailAtomicScope(error); }

  // True once anything was written through the overlay.
  bool changed() const { return changed_; }

 private:
  struct Value {
    ZELString name;
    bool deleted = false;
    platform::ValueType type = platform::ValueType::kNone;
    std::vector<uint8_t> data;
  };
  enum class State { kAsBelow, kCreated, kDeleted };
  struct Node {
    State state = State::kAsBelow;
    // Deleted once: the values below are gone even when it is made again.
    bool below_values_hidden = false;
    ZELString name;                     // the last component as written
    std::map<ZELString, Value> values;  // by folded name
  };
  struct Path {
    platform::RegistryRoot root;
    std::vector<ZELString> parts;  // as written
  };
  using NodeId = std::pair<platform::RegistryRoot, ZELString>;  // folded, '\'-joined
  class Key;

  static NodeId IdOf(const Path& path);
  platform::WinError Resolve(const Path& path, std::unique_ptr<platform::RegistryKey>* below,
                             bool* exists);
  // Resolve for a key that must exist: `absent` when the overlay shows none.
  platform::WinError ResolveExisting(const Path& path, platform::WinError absent,
                                     std::unique_ptr<platform::RegistryKey>* below);
  platform::WinError OpenPath(const Path& path, platform::KeyAccess access,
                              std::unique_ptr<platform::RegistryKey>* key);
  Key* Own(platform::RegistryKey& key);
  // The subkey names of a key, merged from below and the overlay, in the
  // registry's order.
  platform::WinError Children(Key& key, std::vector<ZELString>* names);
  platform::WinError Values(Key& key, std::vector<Value>* values);
  // The name an existing value of the key was written with.
  bool EnumeratedName(Key& key, const ZELString& name, ZELString* stored);
  // Marks the existing key at `path` and every key below it deleted.
  platform::WinError DeleteSubtree(const Path& path);
  // The merged lists of a key, built at its first enumeration and kept
  // until a write through the overlay changes them or a scope begins or
  // ends: enumerating a key by index 0 to n then reads the registry below
  // once, not n times.
  platform::WinError CachedChildren(Key& key, const std::vector<ZELString>** names);
  platform::WinError CachedValues(Key& key, const std::vector<Value>** values);
  void Forget() {
    children_.clear();
    values_.clear();
  }

  platform::Registry& base_;
  std::map<NodeId, Node> nodes_;
  std::map<NodeId, std::vector<ZELString>> children_;
  std::map<NodeId, std::vector<Value>> values_;
  bool changed_ = false;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_OVERLAY_OVERLAY_REGISTRY_H_
