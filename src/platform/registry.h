// Hierarchical key store with two roots, in the registry's terms.
#ifndef DEZODI_PLATFORM_REGISTRY_H_
#define DEZODI_PLATFORM_REGISTRY_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "dezodi/dezodi.h"
#include "platform/win_error.h"

namespace dezodi::platform {

enum class RegistryRoot { kLocalMachine, kCurrentUser };

// Access asked for when a key is opened or created.
enum class KeyAccess {
  kRead,       // KEY_READ
  kWrite,      // KEY_WRITE
  kReadWrite,  // KEY_READ | KEY_WRITE
  kAllAccess,  // KEY_ALL_ACCESS
};

// Value types, numbered as the registry numbers them. Any 32-bit number is a
// valid type: values of unknown types are stored and returned as they are.
enum class ValueType : uint32_t {
  kNone = 0,
  kString = 1,
  kExpandString = 2,
  kBinary = 3,
  kDword = 4,
  kDwordBigEndian = 5,
  kLink = 6,
  kMultiString = 7,
  kQword = 11,
};

// An open key. Closing is destroying it.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
};

class Registry {
 public:
  virtual ~Registry() = default;

  // Opens an existing key. `path` is relative to the root ("" opens the root
  // itself); components are separated by '\'. On success *key holds the key.
  // Missing key or parent: kFileNotFound. Leading '\': kBadPathname.
  virtual WinError OpenKey(RegistryRoot root, const ZELString& path,
                           KeyAccess access, std::unique_ptr<RegistryKey>* key) = 0;
  // As OpenKey, relative to an open key.
  virtual WinError OpenSubKey(RegistryKey& parent, const ZELString& path,
                              KeyAccess access, std::unique_ptr<RegistryKey>* key) = 0;

  // Opens the key, creating it and every missing parent first.
  virtual WinError CreateKey(RegistryRoot root, const ZELString& path,
                             KeyAccess access, std::unique_ptr<RegistryKey>* key) = 0;

  // Reads a value. `data` may be null to ask for type and size only.
  // *size is the buffer size in bytes on entry and the value's size on return.
  // Too small: kMoreData, *type and *size (needed bytes) set, buffer untouched.
  // Missing value: kFileNotFound, nothing written. `type` may be null.
  virtual WinError QueryValue(RegistryKey& key, const ZELString& name,
                              ValueType* type, uint8_t* data, uint32_t* size) = 0;

  // Writes a value with exactly the bytes given (no terminator is added).
  // `data` may be null only when size is 0.
  virtual WinError SetValue(RegistryKey& key, const ZELString& name, ValueType type,
                            const uint8_t* data, uint32_t size) = 0;

  // Missing value: kFileNotFound.
  virtual WinError DeleteValue(RegistryKey& key, const ZELString& name) = 0;

  // Name of the subkey at `index`, in the registry's order (sorted by the
  // upper-cased name). *name_chars is the buffer size in characters,
  // terminator included, on entry; the name's length without it on success.
  // Name does not fit: kMoreData, buffer and *name_chars untouched.
  // Index past the end: kNoMoreItems.
  virtual WinError EnumKey(RegistryKey& key, uint32_t index, ZELCHAR* name,
                           uint32_t* name_chars) = 0;

  // The value at `index` in the registry's order: its name ("" for the
  // default value), type and bytes. Index past the end: kNoMoreItems; the
  // outputs are written only on success. The library's core never enumerates
  // values (the .reg exporter does), so a backend without it answers
  // kCallNotImplemented.
  virtual WinError EnumValue(RegistryKey& key, uint32_t index, ZELString* name,
                             ValueType* type, std::vector<uint8_t>* data) {
    (void)key, (void)index, (void)name, (void)type, (void)data;
    return WinError::kCallNotImplemented;
  }

  // Deletes `subkey` of `parent` with its values. A key that has subkeys is
  // not deleted: kAccessDenied. Missing: kFileNotFound.
  virtual WinError DeleteKey(RegistryKey& parent, const ZELString& subkey) = 0;

  // Brackets one export call: every write between the outermost Begin and its
  // End is committed at once, or not at all if the process dies. Nesting is
  // counted. Backends whose writes are durable one by one do nothing here.
  virtual void BeginAtomicScope() {}
  virtual void EndAtomicScope() {}
};

// Subkey `index` of `key` through a name buffer of `room` characters: the
// enumeration loop of every caller. On kSuccess *name holds the characters
// the registry reported; otherwise *name is untouched and the result is the
// registry's (kNoMoreItems at the end, kMoreData for a name that does not
// fit `room`), for the caller's own policy.
WinError EnumKeyName(Registry& registry, RegistryKey& key, uint32_t index, uint32_t room,
                     ZELString* name);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_REGISTRY_H_
