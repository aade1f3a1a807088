// The floor of the generation workload: the registry operations that one
// export call makes, recorded once through a wrapper and then replayed
// alone, with every name and buffer prepared beforehand. No profile
// reading, no logic: only the registry's own cost is left.
#ifndef DEZODI_BENCH_REGISTRY_TRACE_H_
#define DEZODI_BENCH_REGISTRY_TRACE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace dezodi::bench {

struct RegistryOp {
  enum class Kind {
    kOpenKey,
    kOpenSubKey,
    kCreateKey,
    kQueryValue,
    kSetValue,
    kDeleteValue,
    kEnumKey,
    kEnumValue,
    kDeleteKey,
    kCloseKey,
    kBeginScope,
    kEndScope,
  };
  explicit RegistryOp(Kind k) : kind(k) {}

  Kind kind;
  int key = -1;     // slot of the key the operation works on (or opens)
  int parent = -1;  // slot of the parent key (OpenSubKey, DeleteKey)
  platform::RegistryRoot root = platform::RegistryRoot::kLocalMachine;
  platform::KeyAccess access = platform::KeyAccess::kRead;
  ZELString name;  // key path, value or subkey name
  platform::ValueType type = platform::ValueType::kNone;
  std::vector<uint8_t> data;  // written bytes
  uint32_t size = 0;          // buffer size asked for (QueryValue, EnumKey)
  bool with_data = false;     // QueryValue with a buffer
  uint32_t index = 0;         // EnumKey, EnumValue
};

struct RegistryTrace {
  std::vector<RegistryOp> ops;
  int slots = 0;

  // How many operations of `kind` the trace holds.
  int Count(RegistryOp::Kind kind) const;
  // "3 opens, 2 creates, ..." for the report.
  std::string Summary() const;
};

// Passes every call on to `target` and appends it to `trace`.
class RecordingRegistry : public platform::Registry {
 public:
  RecordingRegistry(platform::Registry& target, RegistryTrace& trace)
      : target_(target), trace_(trace) {}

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
  void BeginAtomicScope() override;
  platform::ScopeResult EndAtomicScope() override;
  void FailAtomicScope(platform::WinError error) override;

 private:
  platform::WinError Wrap(platform::WinError result, RegistryOp op,
                          std::unique_ptr<platform::RegistryKey> inner,
                          std::unique_ptr<platform::RegistryKey>* key);

  platform::Registry& target_;
  RegistryTrace& trace_;
};

// Runs the trace's operations on `registry` in their order; results are
// not looked at (a key that could not be opened when recorded fails again).
class TraceReplayer {
 public:
  explicit TraceReplayer(const RegistryTrace& trace);
  void Run(platform::Registry& registry);

 private:
  const RegistryTrace& trace_;
  std::vector<std::unique_ptr<platform::RegistryKey>> keys_;
  std::vector<uint8_t> buffer_;
  std::vector<ZELCHAR> name_buffer_;
};

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_REGISTRY_TRACE_H_
