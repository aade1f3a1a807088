// The parameter and command-list store over the registry.
#ifndef DEZODI_REGISTRY_ZEL_REGISTRY_H_
#define DEZODI_REGISTRY_ZEL_REGISTRY_H_

#include <cstdint>
#include <memory>

#include "dezodi/dezodi.h"
#include "platform/registry.h"
#include "registry/command_object.h"

namespace dezodi {

// Holds at most one open key: opening or creating a key through the object
// closes the one it holds; destruction closes it too.
//
// Per-scheme forms use "<base>\<scheme>\func<id>", common forms
// "<base>\func<id>"; numbers are formatted as signed decimals. Parameters
// are saved to the current user's policy store; LoadParameter reads the
// machine-wide scheme store, LoadParameterCU the current user's.
class CZELRegistry {
 public:
  explicit CZELRegistry(platform::Registry& registry);
  virtual ~CZELRegistry();

  CZELRegistry(const CZELRegistry&) = delete;
  CZELRegistry& operator=(const CZELRegistry&) = delete;

  // 1 when the key was created or opened and every entry written as
  // "param<k>" (REG_DWORD); 0 otherwise (entries written before a failed
  // write stay written).
  int32_t SaveParameter(uint32_t id, int32_t scheme, const ZELValueArray& values);
  int32_t SaveParameter(uint32_t id, const ZELValueArray& values);

  // 1 when the key exists and "param0".."param<count-1>" were all read as
  // 4-byte REG_DWORD values; then `values` holds exactly them. Missing key:
  // 0, values untouched. A bad or missing value: 0, values holds those read
  // before it.
  int32_t LoadParameter(uint32_t id, int32_t scheme, int32_t count, ZELValueArray& values);
  int32_t LoadParameter(uint32_t id, int32_t count, ZELValueArray& values);
  int32_t LoadParameterCU(uint32_t id, int32_t scheme, int32_t count, ZELValueArray& values);
  int32_t LoadParameterCU(uint32_t id, int32_t count, ZELValueArray& values);

  // Writes all records back to back as "cmd" (REG_BINARY) of the scheme's
  // per-user key. 0 when the key cannot be created or the write fails.
  int32_t SaveCommands(int32_t scheme, const CommandList& list);

  // Appends one object per stored record of the scheme's machine-wide "cmd"
  // (at most 4096 bytes, each record 36 bytes with Size 36). 1 when the
  // whole value was read; 0 otherwise, keeping the objects appended so far.
  int32_t LoadCommands(int32_t scheme, CommandList& list);

  // Deletes "cmd" of every all-digit scheme key of the machine-wide store.
  // 0 when write access is missing or the base key cannot be opened.
  int32_t DeleteRegistry();

  // What the call stores from here on is a side effect of its reads
  // (platform::Registry::MarkSideEffect).
  void MarkSideEffect();

  // 1 when the maker key can be opened for writing.
  int32_t CheckWriteAccess();

 private:
  // Opens or creates through the held key slot, closing what it holds.
  platform::WinError Open(platform::RegistryRoot root, const ZELString& path,
                          platform::KeyAccess access);
  platform::WinError Create(platform::RegistryRoot root, const ZELString& path,
                            platform::KeyAccess access);
  void Close();

  int32_t Save(const ZELString& path, const ZELValueArray& values);
  int32_t Load(platform::RegistryRoot root, const ZELString& path, int32_t count,
               ZELValueArray& values);

  platform::Registry& registry_;
  std::unique_ptr<platform::RegistryKey> key_;
  // Rooms for the key path and value name of the operation running, kept
  // between operations: a generation saves every function in a row.
  ZELString path_;
  ZELString value_name_;
};

}  // namespace dezodi

#endif  // DEZODI_REGISTRY_ZEL_REGISTRY_H_
