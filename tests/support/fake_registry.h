// In-memory registry with the same observable rules as the real backends.
#ifndef DEZODI_TESTS_SUPPORT_FAKE_REGISTRY_H_
#define DEZODI_TESTS_SUPPORT_FAKE_REGISTRY_H_

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace dezodi::testing {

class FakeRegistry : public platform::Registry {
 public:
  FakeRegistry();
  ~FakeRegistry() override;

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

  // Counts scopes; the outermost End answers what EndScopesWith queued.
  void BeginAtomicScope() override;
  platform::ScopeResult EndAtomicScope() override;

  // The ends of the next outermost scopes, one each, then kCommitted. The
  // fake undoes no write: only the answers are faked.
  void EndScopesWith(std::vector<platform::ScopeEnd> ends);
  int scopes_begun() const { return scopes_begun_; }

  // Fault injection: writes (set, delete, create of a missing key) under a
  // root are refused with kAccessDenied, as for a read-only hive.
  void DenyWrites(platform::RegistryRoot root, bool deny);
  // Fails the next `count` SetValue calls whose value name equals `name`
  // (any name when empty) with kWriteFault.
  void FailSetValue(const std::string& name, int count = 1);
  // Keys that cannot be opened (kAccessDenied), by full path, any case.
  void DenyOpen(platform::RegistryRoot root, const std::string& path);

  // Test conveniences with UTF-8 paths ("A\\B").
  void PutValue(platform::RegistryRoot root, const std::string& path, const std::string& name,
                platform::ValueType type, const std::vector<uint8_t>& data);
  void PutDword(platform::RegistryRoot root, const std::string& path, const std::string& name,
                uint32_t value);
  // A terminated UTF-16 string.
  void PutString(platform::RegistryRoot root, const std::string& path, const std::string& name,
                 const std::string& utf8);
  void PutKey(platform::RegistryRoot root, const std::string& path);
  bool HasKey(platform::RegistryRoot root, const std::string& path) const;
  // False when the key or value is missing.
  bool GetValue(platform::RegistryRoot root, const std::string& path, const std::string& name,
                platform::ValueType* type, std::vector<uint8_t>* data) const;
  bool GetDword(platform::RegistryRoot root, const std::string& path, const std::string& name,
                uint32_t* value) const;
  // Number of successful mutating calls so far.
  int write_count() const { return write_count_; }

  struct Node;

 private:
  Node* RootNode(platform::RegistryRoot root);
  const Node* FindNode(platform::RegistryRoot root, const std::string& path) const;

  std::unique_ptr<Node> roots_[2];
  bool deny_writes_[2] = {false, false};
  std::string fail_set_name_;
  int fail_set_count_ = 0;
  std::set<std::pair<int, std::string>> deny_open_;
  int write_count_ = 0;
  int scope_depth_ = 0;
  int scopes_begun_ = 0;
  std::deque<platform::ScopeEnd> scope_ends_;
};

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_SUPPORT_FAKE_REGISTRY_H_
