// Hierarchical key store with two roots, in the registry's terms.
#ifndef DEZODI_PLATFORM_REGISTRY_H_
#define DEZODI_PLATFORM_REGISTRY_H_

#include <cstdint>
#include <memory>
#include <string>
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

// How an atomic scope ended.
enum class ScopeEnd {
  // Every write of the scope is stored (or it made none).
  kCommitted,
  // Nothing of the scope is stored, except in the hives `stored` names: an
  // I/O or corruption error, a failed begin or commit, or the call's time for
  // waiting on another process's lock ran out. Each operation after the
  // fault answered its error and wrote nothing.
  kFailed,
  // Nothing of the scope is stored: another process changed a hive between
  // the scope's first read of it and its first write there. Run the call
  // again: the next scope takes the write lock of that hive at its first
  // access, so it cannot end so again for the same hive.
  kRetry,
};

struct ScopeResult {
  ScopeEnd end = ScopeEnd::kCommitted;
  // kFailed: the first fault and the hive it concerns, for people (the
  // hive file where the backend has files).
  WinError error = WinError::kSuccess;
  std::string hive;
  // kFailed at the commit of a later hive: the roots whose writes were
  // already committed and stay stored.
  std::vector<RegistryRoot> stored;
  // kFailed by a fault that struck after MarkSideEffect: every read before
  // the mark went well, only the writes after it (or their commit) failed.
  bool side_effect_only = false;
};

// What a look at where a root's data lie found, for a person to read:
// `error` is the failure the root's opens answer with (kSuccess when none),
// `problem` says which file, what is wrong and what to do, `note` what was
// set right on the way.
struct RootDiagnosis {
  WinError error = WinError::kSuccess;
  std::string problem;
  std::string note;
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
  virtual WinError OpenKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                           std::unique_ptr<RegistryKey>* key) = 0;
  // As OpenKey, relative to an open key.
  virtual WinError OpenSubKey(RegistryKey& parent, const ZELString& path, KeyAccess access,
                              std::unique_ptr<RegistryKey>* key) = 0;

  // Opens the key, creating it and every missing parent first.
  virtual WinError CreateKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                             std::unique_ptr<RegistryKey>* key) = 0;

  // Reads a value. `data` may be null to ask for type and size only.
  // *size is the buffer size in bytes on entry and the value's size on return.
  // Too small: kMoreData, *type and *size (needed bytes) set, buffer untouched.
  // Missing value: kFileNotFound, nothing written. `type` may be null.
  virtual WinError QueryValue(RegistryKey& key, const ZELString& name, ValueType* type,
                              uint8_t* data, uint32_t* size) = 0;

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
  virtual WinError EnumValue(RegistryKey& key, uint32_t index, ZELString* name, ValueType* type,
                             std::vector<uint8_t>* data) {
    (void)key, (void)index, (void)name, (void)type, (void)data;
    return WinError::kCallNotImplemented;
  }

  // Deletes `subkey` of `parent` with its values. A key that has subkeys is
  // not deleted: kAccessDenied. Missing: kFileNotFound.
  virtual WinError DeleteKey(RegistryKey& parent, const ZELString& subkey) = 0;

  // Deletes `subkey` of `parent` with every key below it and their values,
  // whatever the depth. Empty `subkey`: kInvalidParameter; missing:
  // kFileNotFound. As DeleteKey, no right on the handle is needed. The core
  // never deletes trees (the .reg importer does), so a backend without it
  // answers kCallNotImplemented and the importer walks the tree instead.
  virtual WinError DeleteTree(RegistryKey& parent, const ZELString& subkey) {
    (void)parent, (void)subkey;
    return WinError::kCallNotImplemented;
  }

  // Why `root` cannot be used, for the host to explain what the library
  // can only answer with a failure value (the two look at the same things).
  // A backend whose store needs no such look finds nothing.
  virtual RootDiagnosis DiagnoseRoot(RegistryRoot root) {
    (void)root;
    return {};
  }

  // Brackets one export call: every write between the outermost Begin and its
  // End is committed at once, or not at all if the process dies or the scope
  // fails. Nesting is counted; only the outermost End commits and tells how
  // it went (an inner End answers kCommitted). Backends whose writes are
  // durable one by one commit nothing, but still report faults.
  virtual void BeginAtomicScope() {}
  virtual ScopeResult EndAtomicScope() { return {}; }
  // The file (or name) of a hive whose lock another process holds right
  // now, with that process's id and name when the system tells them, for
  // telling people why a call failed; "" when none is, or where the backend
  // cannot tell. Looking changes no lock of this process.
  virtual std::string LockedHive() { return std::string(); }

  // Fails the open scope: its End stores nothing of it and answers kFailed
  // with `error`. Outside a scope it does nothing.
  virtual void FailAtomicScope(WinError error) { (void)error; }

  // What the open scope does from here on is a side effect of what it read:
  // a fault after this point still fails the scope (nothing is stored), but
  // its End then says so (ScopeResult::side_effect_only). The first mark of
  // a scope counts; outside a scope it does nothing.
  virtual void MarkSideEffect() {}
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
