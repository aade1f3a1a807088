// An experiment, not a reader the library uses: the profile reader with
// its identity check made once per file and export call instead of at
// every read. The library's reader checks at every read (a changed file is
// seen at the very next read); this one would see it at the next call. It
// shows what that rule costs the generation workload.
#ifndef DEZODI_BENCH_CALL_CHECKED_PROFILE_READER_H_
#define DEZODI_BENCH_CALL_CHECKED_PROFILE_READER_H_

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

#include "platform/common/profile_parser.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace dezodi::bench {

class CallCheckedProfileReader : public platform::ProfileReader {
 public:
  uint32_t ReadProfileInt(const ZELString& section, const ZELString& key, int32_t default_value,
                          const ZELString& file) override;
  uint32_t ReadProfileText(const ZELString& section, const ZELString& key,
                           const ZELString& default_text, ZELCHAR* buffer, uint32_t buffer_chars,
                           const ZELString& file) override;
  // A new export call: every file is checked again at its next read.
  void NextCall() { ++call_; }

 private:
  struct Entry {
    struct stat identity {};
    std::unique_ptr<platform::ProfileDocument> document;  // null: no file
    uint64_t checked_in = 0;
  };
  const platform::ProfileDocument* Document(const ZELString& file);

  std::map<ZELString, Entry> files_;
  uint64_t call_ = 1;
};

// Passes every call on to the target and starts a new call of the reader
// at the end of each outermost atomic scope (each export call).
class CallMarkingRegistry : public platform::Registry {
 public:
  CallMarkingRegistry(platform::Registry& target, CallCheckedProfileReader& reader)
      : target_(target), reader_(reader) {}
  platform::WinError OpenKey(platform::RegistryRoot root, const ZELString& path,
                             platform::KeyAccess access,
                             std::unique_ptr<platform::RegistryKey>* key) override {
    return target_.OpenKey(root, path, access, key);
  }
  platform::WinError OpenSubKey(platform::RegistryKey& parent, const ZELString& path,
                                platform::KeyAccess access,
                                std::unique_ptr<platform::RegistryKey>* key) override {
    return target_.OpenSubKey(parent, path, access, key);
  }
  platform::WinError CreateKey(platform::RegistryRoot root, const ZELString& path,
                               platform::KeyAccess access,
                               std::unique_ptr<platform::RegistryKey>* key) override {
    return target_.CreateKey(root, path, access, key);
  }
  platform::WinError QueryValue(platform::RegistryKey& key, const ZELString& name,
                                platform::ValueType* type, uint8_t* data, uint32_t* size) override {
    return target_.QueryValue(key, name, type, data, size);
  }
  platform::WinError SetValue(platform::RegistryKey& key, const ZELString& name,
                              platform::ValueType type, const uint8_t* data,
                              uint32_t size) override {
    return target_.SetValue(key, name, type, data, size);
  }
  platform::WinError DeleteValue(platform::RegistryKey& key, const ZELString& name) override {
    return target_.DeleteValue(key, name);
  }
  platform::WinError EnumKey(platform::RegistryKey& key, uint32_t index, ZELCHAR* name,
                             uint32_t* name_chars) override {
    return target_.EnumKey(key, index, name, name_chars);
  }
  platform::WinError EnumValue(platform::RegistryKey& key, uint32_t index, ZELString* name,
                               platform::ValueType* type, std::vector<uint8_t>* data) override {
    return target_.EnumValue(key, index, name, type, data);
  }
  platform::WinError DeleteKey(platform::RegistryKey& parent, const ZELString& subkey) override {
    return target_.DeleteKey(parent, subkey);
  }
  void BeginAtomicScope() override {
    ++depth_;
    target_.BeginAtomicScope();
  }
  platform::ScopeResult EndAtomicScope() override {
    platform::ScopeResult result = target_.EndAtomicScope();
    if (depth_ > 0 && --depth_ == 0) reader_.NextCall();
    return result;
  }
  void FailAtomicScope(platform::WinError error) override { target_.FailAtomicScope(error); }

 private:
  platform::Registry& target_;
  CallCheckedProfileReader& reader_;
  int depth_ = 0;
};

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_CALL_CHECKED_PROFILE_READER_H_
