// A registry that forwards to another and counts the keys open through it,
// so tests can see which keys an operation leaves open.
#ifndef DEZODI_TESTS_REGISTRY_COUNTING_REGISTRY_H_
#define DEZODI_TESTS_REGISTRY_COUNTING_REGISTRY_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/text.h"

namespace dezodi::testing {

// Forwards every call to the target and wraps each key the target opens in a CountedKey, whose
// lifetime moves the counter. Methods that take a key unwrap it first, so the target sees its own
// keys and callers must pass only keys obtained through this class. The count falls when the
// caller destroys the handle, and error codes come back unchanged. Keys point into this object, so
// it must outlive them.
class CountingRegistry : public platform::Registry {
 public:
  explicit CountingRegistry(platform::Registry& target) : target_(target) {}

  // Counts live handles, not distinct keys: the same path opened twice counts as 2 until one
  // handle is destroyed.
  int open_keys() const { return open_keys_; }
  // Paths (as given) of every OpenKey/CreateKey call, in order.
  const std::vector<std::string>& opened_paths() const { return opened_paths_; }

  platform::WinError OpenKey(platform::RegistryRoot root, const ZELString& path,
                             platform::KeyAccess access,
                             std::unique_ptr<platform::RegistryKey>* key) override {
    // Recorded before the call is forwarded, so failed attempts are listed too. OpenSubKey adds
    // nothing to this list.
    opened_paths_.push_back(ToUtf8(path));
    std::unique_ptr<platform::RegistryKey> inner;
    platform::WinError e = target_.OpenKey(root, path, access, &inner);
    return Wrap(e, std::move(inner), key);
  }
  platform::WinError OpenSubKey(platform::RegistryKey& parent, const ZELString& path,
                                platform::KeyAccess access,
                                std::unique_ptr<platform::RegistryKey>* key) override {
    std::unique_ptr<platform::RegistryKey> inner;
    // The child is counted on its own, so a parent and one subkey held together make 2.
    platform::WinError e = target_.OpenSubKey(Inner(parent), path, access, &inner);
    return Wrap(e, std::move(inner), key);
  }
  platform::WinError CreateKey(platform::RegistryRoot root, const ZELString& path,
                               platform::KeyAccess access,
                               std::unique_ptr<platform::RegistryKey>* key) override {
    opened_paths_.push_back(ToUtf8(path));
    std::unique_ptr<platform::RegistryKey> inner;
    platform::WinError e = target_.CreateKey(root, path, access, &inner);
    return Wrap(e, std::move(inner), key);
  }
  platform::WinError QueryValue(platform::RegistryKey& key, const ZELString& name,
                                platform::ValueType* type, uint8_t* data, uint32_t* size) override {
    return target_.QueryValue(Inner(key), name, type, data, size);
  }
  platform::WinError SetValue(platform::RegistryKey& key, const ZELString& name,
                              platform::ValueType type, const uint8_t* data,
                              uint32_t size) override {
    return target_.SetValue(Inner(key), name, type, data, size);
  }
  platform::WinError DeleteValue(platform::RegistryKey& key, const ZELString& name) override {
    return target_.DeleteValue(Inner(key), name);
  }
  platform::WinError EnumKey(platform::RegistryKey& key, uint32_t index, ZELCHAR* name,
                             uint32_t* name_chars) override {
    return target_.EnumKey(Inner(key), index, name, name_chars);
  }
  platform::WinError DeleteKey(platform::RegistryKey& parent, const ZELString& subkey) override {
    return target_.DeleteKey(Inner(parent), subkey);
  }

 private:
  struct CountedKey : platform::RegistryKey {
    CountedKey(std::unique_ptr<platform::RegistryKey> k, int* count)
        : inner(std::move(k)), open_keys(count) {
      ++*open_keys;
    }
    ~CountedKey() override { --*open_keys; }
    std::unique_ptr<platform::RegistryKey> inner;
    int* open_keys;
  };

  // The cast is unchecked: a key that Wrap did not make is undefined behaviour here.
  static platform::RegistryKey& Inner(platform::RegistryKey& key) {
    return *static_cast<CountedKey&>(key).inner;
  }

  // On failure *key is left as it was and the count does not move. On success the new handle is
  // counted before an old one in *key is destroyed, so reusing a variable takes the count from 1
  // to 2 and back to 1.
  platform::WinError Wrap(platform::WinError e, std::unique_ptr<platform::RegistryKey> inner,
                          std::unique_ptr<platform::RegistryKey>* key) {
    if (e == platform::WinError::kSuccess) {
      *key = std::make_unique<CountedKey>(std::move(inner), &open_keys_);
    }
    return e;
  }

  // Held by reference, so the target must outlive this object.
  platform::Registry& target_;
  int open_keys_ = 0;
  std::vector<std::string> opened_paths_;
};

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_REGISTRY_COUNTING_REGISTRY_H_
