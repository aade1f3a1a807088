#include "core/overlay/split_registry.h"

namespace dezodi::cli {

using platform::KeyAccess;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::ScopeEnd;
using platform::ScopeResult;
using platform::ValueType;
using platform::WinError;

class SplitRegistry::Key : public RegistryKey {
 public:
  Key(RegistryRoot r, std::unique_ptr<RegistryKey> k) : root(r), inner(std::move(k)) {}
  RegistryRoot root;
  std::unique_ptr<RegistryKey> inner;
};

platform::Registry& SplitRegistry::Of(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine ? machine_ : user_;
}

SplitRegistry::Key* SplitRegistry::Own(RegistryKey& key) { return dynamic_cast<Key*>(&key); }

WinError SplitRegistry::Wrap(RegistryRoot root, WinError e, std::unique_ptr<RegistryKey> inner,
                             std::unique_ptr<RegistryKey>* key) {
  if (Succeeded(e)) *key = std::make_unique<Key>(root, std::move(inner));
  return e;
}

WinError SplitRegistry::OpenKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                std::unique_ptr<RegistryKey>* key) {
  std::unique_ptr<RegistryKey> inner;
  WinError e = Of(root).OpenKey(root, path, access, &inner);
  return Wrap(root, e, std::move(inner), key);
}

WinError SplitRegistry::OpenSubKey(RegistryKey& parent, const ZELString& path, KeyAccess access,
                                   std::unique_ptr<RegistryKey>* key) {
  Key* k = Own(parent);
  if (!k) return WinError::kInvalidHandle;
  std::unique_ptr<RegistryKey> inner;
  WinError e = Of(k->root).OpenSubKey(*k->inner, path, access, &inner);
  return Wrap(k->root, e, std::move(inner), key);
}

WinError SplitRegistry::CreateKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                  std::unique_ptr<RegistryKey>* key) {
  std::unique_ptr<RegistryKey> inner;
  WinError e = Of(root).CreateKey(root, path, access, &inner);
  return Wrap(root, e, std::move(inner), key);
}

WinError SplitRegistry::QueryValue(RegistryKey& key, const ZELString& name, ValueType* type,
                                   uint8_t* data, uint32_t* size) {
  Key* k = Own(key);
  return k ? Of(k->root).QueryValue(*k->inner, name, type, data, size) : WinError::kInvalidHandle;
}

WinError SplitRegistry::SetValue(RegistryKey& key, const ZELString& name, ValueType type,
                                 const uint8_t* data, uint32_t size) {
  Key* k = Own(key);
  return k ? Of(k->root).SetValue(*k->inner, name, type, data, size) : WinError::kInvalidHandle;
}

WinError SplitRegistry::DeleteValue(RegistryKey& key, const ZELString& name) {
  Key* k = Own(key);
  return k ? Of(k->root).DeleteValue(*k->inner, name) : WinError::kInvalidHandle;
}

WinError SplitRegistry::EnumKey(RegistryKey& key, uint32_t index, ZELCHAR* name,
                                uint32_t* name_chars) {
  Key* k = Own(key);
  return k ? Of(k->root).EnumKey(*k->inner, index, name, name_chars) : WinError::kInvalidHandle;
}

WinError SplitRegistry::EnumValue(RegistryKey& key, uint32_t index, ZELString* name,
                                  ValueType* type, std::vector<uint8_t>* data) {
  Key* k = Own(key);
  return k ? Of(k->root).EnumValue(*k->inner, index, name, type, data) : WinError::kInvalidHandle;
}

WinError SplitRegistry::DeleteKey(RegistryKey& parent, const ZELString& subkey) {
  Key* k = Own(parent);
  return k ? Of(k->root).DeleteKey(*k->inner, subkey) : WinError::kInvalidHandle;
}

WinError SplitRegistry::DeleteTree(RegistryKey& parent, const ZELString& subkey) {
  Key* k = Own(parent);
  return k ? Of(k->root).DeleteTree(*k->inner, subkey) : WinError::kInvalidHandle;
}

platform::RootDiagnosis SplitRegistry::DiagnoseRoot(RegistryRoot root) {
  return Of(root).DiagnoseRoot(root);
}

void SplitRegistry::BeginAtomicScope() {
  machine_.BeginAtomicScope();
  user_.BeginAtomicScope();
}

ScopeResult SplitRegistry::EndAtomicScope() {
  ScopeResult user = user_.EndAtomicScope();
  if (user.end != ScopeEnd::kCommitted) {
    machine_.FailAtomicScope(Succeeded(user.error) ? WinError::kGenFailure : user.error);
    machine_.EndAtomicScope();
    return user;
  }
  ScopeResult machine = machine_.EndAtomicScope();
  if (machine.end == ScopeEnd::kCommitted) return machine;
  // The per-user side is committed already: it stays, whatever the
  // machine-wide side asks for.
  machine.end = ScopeEnd::kFailed;
  if (Succeeded(machine.error)) machine.error = WinError::kGenFailure;
  machine.stored.push_back(RegistryRoot::kCurrentUser);
  return machine;
}

std::string SplitRegistry::LockedHive() {
  std::string locked = machine_.LockedHive();
  return locked.empty() ? user_.LockedHive() : locked;
}

void SplitRegistry::FailAtomicScope(WinError error) {
  machine_.FailAtomicScope(error);
  user_.FailAtomicScope(error);
}

}  // namespace dezodi::cli
