// The registry on POSIX: one SQLite hive file per root.
#ifndef DEZODI_PLATFORM_POSIX_REGISTRY_POSIX_H_
#define DEZODI_PLATFORM_POSIX_REGISTRY_POSIX_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace dezodi::platform {

class HiveDb;

// Hive files: "machine.hive" (local machine) and "user.hive" (current user)
// in the directory named by DEZODI_REGISTRY_DIR (created when missing);
// without it /var/lib/dezodi/machine.hive and
// ${XDG_DATA_HOME:-$HOME/.local/share}/dezodi/user.hive. The location is read
// and the file opened at the first use of the root, not at construction.
// With neither HOME nor XDG_DATA_HOME, opening a user key fails with
// kPathNotFound.
//
// Beyond the Registry contract:
// - Writes to a hive are refused with kAccessDenied when its file (or, for a
//   new file, its directory) is not writable, and for the machine hive also
//   while DEZODI_MACHINE_HIVE_READONLY is set to anything but "" or "0".
//   Opening or creating an existing key for reading still works then; a hive
//   file that does not exist then reads as empty.
// - A hive file that is not a hive (not an SQLite database, or another
//   program's database) is left as it is, and opening or creating any key
//   of that root fails with kBadDatabase; the other root is not affected.
// - Between the outermost BeginAtomicScope and its EndAtomicScope every
//   write to a hive joins one transaction of that hive, begun by the first
//   write and committed at the End: another process sees all of the
//   scope's writes or none, also when this one is killed. Outside a scope
//   each call commits by itself. Other processes' writers wait for the
//   transaction up to a busy timeout of several seconds. The scope's reads
//   of a hive before its first write there share one read transaction
//   (one snapshot, ended at the first write or at the End).
// - Within one transaction of a hive, keys and paths once looked up (found
//   or not) are not looked up again, and listing subkeys or values index
//   after index continues from the last one listed, so a whole listing is
//   linear. Nothing of it outlives the transaction: its end, the switch
//   from the scope's snapshot to writing, a failed statement and a deleted
//   key drop what it concerns.
//
// Not thread-safe: one thread at a time.
class PosixRegistry : public Registry {
 public:
  PosixRegistry();
  ~PosixRegistry() override;
  PosixRegistry(const PosixRegistry&) = delete;
  PosixRegistry& operator=(const PosixRegistry&) = delete;

  WinError OpenKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                   std::unique_ptr<RegistryKey>* key) override;
  WinError OpenSubKey(RegistryKey& parent, const ZELString& path, KeyAccess access,
                      std::unique_ptr<RegistryKey>* key) override;
  WinError CreateKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                     std::unique_ptr<RegistryKey>* key) override;
  WinError QueryValue(RegistryKey& key, const ZELString& name, ValueType* type, uint8_t* data,
                      uint32_t* size) override;
  WinError SetValue(RegistryKey& key, const ZELString& name, ValueType type, const uint8_t* data,
                    uint32_t size) override;
  WinError DeleteValue(RegistryKey& key, const ZELString& name) override;
  WinError EnumKey(RegistryKey& key, uint32_t index, ZELCHAR* name, uint32_t* name_chars) override;
  // Values enumerate sorted by their upper-cased names, as subkeys do.
  WinError EnumValue(RegistryKey& key, uint32_t index, ZELString* name, ValueType* type,
                     std::vector<uint8_t>* data) override;
  WinError DeleteKey(RegistryKey& parent, const ZELString& subkey) override;
  void BeginAtomicScope() override;
  void EndAtomicScope() override;

 private:
  struct Hive;

  Hive& HiveOf(RegistryRoot root);
  WinError EnsureOpen(Hive& hive);
  WinError WriteRefusal(const Hive& hive) const;
  // Follows `parts` from `start` as far as the keys exist: *found
  // components, ending at *key, whose parent is *parent (when asked).
  WinError Walk(Hive& hive, int64_t start, const std::vector<ZELString>& parts, int64_t* key,
                size_t* found, int64_t* parent);
  // When the part of `path` before its last backslash was opened in this
  // transaction: that key and the last name.
  bool KnownParent(Hive& hive, int64_t start, const ZELString& path, int64_t* parent,
                   std::vector<ZELString>* last);
  WinError OpenFrom(Hive& hive, int64_t start, const ZELString& path, KeyAccess access,
                    std::unique_ptr<RegistryKey>* key);
  WinError MissingOrDeleted(Hive& hive, int64_t key);
  // Brackets an operation's writes: inside a scope they join the hive's
  // scope transaction, outside they get their own (*own set).
  WinError BeginWrites(Hive& hive, bool* own);
  WinError FinishWrites(Hive& hive, bool own, WinError result);
  WinError JoinScope(Hive& hive);
  // Inside a scope, makes the hive's reads share one transaction.
  void JoinReadScope(Hive& hive);

  std::unique_ptr<Hive> hives_[2];
  int scope_depth_ = 0;
};

// The file name of `root`'s hive in a registry directory.
const char* HiveFileName(RegistryRoot root);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_REGISTRY_POSIX_H_
