// The registry on POSIX: one SQLite hive file per root.
#ifndef DEZODI_PLATFORM_POSIX_REGISTRY_POSIX_H_
#define DEZODI_PLATFORM_POSIX_REGISTRY_POSIX_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/hive_call_scope.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace dezodi::platform {

class HiveDb;
struct PosixKey;

// Whether a registry remembers, within a transaction of a hive, what it
// learnt of the hive's keys (cached_hive_keys.h).
enum class HiveMemory { kNone, kPerTransaction };

// Hive files: "machine.hive" (local machine) and "user.hive" (current user)
// in the directory named by DEZODI_REGISTRY_DIR (created when missing);
// without it /var/lib/dezodi/machine.hive and
// ${XDG_DATA_HOME:-$HOME/.local/share}/dezodi/user.hive. The location is read
// and the file opened at the first use of the root, not at construction.
// A hive file that does not exist reads as empty; only a write (a key
// opened for writing or created) makes its directory and file. A call that
// read the empty hive and then makes the file runs again (kRetry).
// With neither HOME nor XDG_DATA_HOME, opening a user key fails with
// kPathNotFound; a relative or empty location with kBadPathname.
//
// Paths others control (hive_location.h): a hive file, log or shared-memory
// file that is a symbolic link or not a regular file, or that users other
// than this one and root can write, and a registry directory they can
// write, make every open of that root fail with kAccessDenied; missing
// directories are made only inside a directory of this user or root. The
// file is checked once per export call (BeginAtomicScope): deleted or
// replaced, it is let go and the path opened again; handles to keys of the
// old file are then invalid (kInvalidHandle).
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
// - Between the outermost BeginAtomicScope and its EndAtomicScope (one
//   export call) every operation on a hive joins one transaction of that
//   hive: another process sees all of the scope's writes or none, also when
//   this one is killed. The scope's reads share one snapshot; its first
//   write there continues on that snapshot, so a call's reads and writes of
//   a hive are one serial step. When another process wrote the hive in
//   between, the write fails, the scope stores nothing and ends kRetry; the
//   next scope (the call run again) then takes that hive's write lock at its
//   first access. Outside a scope each operation commits by itself.
// - An I/O or corruption error, a failed begin, or a lock wait beyond the
//   call's budget (HiveCallScope::BusyBudget() for all its statements) fails
//   the scope: every later operation of the call answers that error and
//   writes nothing, and the End rolls back and answers kFailed with the
//   hive file. "Absent" and "refused" are no faults.
// - With HiveMemory::kPerTransaction (the library's) each hive's key and
//   value operations pass through a memory of the transaction
//   (cached_hive_keys.h) that asks the hive less and answers the same;
//   kNone asks the hive every time.
// - The End commits the machine hive, then the user hive; when a commit
//   fails, the hives after it roll back and ScopeResult::stored names the
//   ones committed before it.
//
// Not thread-safe: one thread at a time.

class PosixRegistry : public Registry {
 public:
  explicit PosixRegistry(HiveMemory memory = HiveMemory::kPerTransaction);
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
  // One statement over the subtree, whatever its depth.
  WinError DeleteTree(RegistryKey& parent, const ZELString& subkey) override;
  // The checks the first open of the root makes (hive_location.h), without
  // making any directory; moves a stale log aside (*note) when it may.
  RootDiagnosis DiagnoseRoot(RegistryRoot root) override;
  void BeginAtomicScope() override;
  ScopeResult EndAtomicScope() override;
  void FailAtomicScope(WinError error) override;
  void MarkSideEffect() override { scope_.MarkSideEffect(); }
  // Looks at the existing hive files only: creates and opens nothing.
  std::string LockedHive() override;

 private:
  struct Hive;

  Hive& HiveOf(RegistryRoot root);
  PosixKey* Own(RegistryKey& key);
  std::unique_ptr<RegistryKey> NewKey(RegistryRoot root, int64_t id, KeyAccess access);
  bool StillTheOpenFile(const Hive& hive) const;
  WinError EnsureOpen(Hive& hive, bool for_write);
  // Opens the hive's file from its location, making it where it may be
  // made; with no file and none to be made, an empty hive in memory.
  WinError OpenHiveFile(Hive& hive, bool for_write);
  WinError WriteRefusal(const Hive& hive) const;
  // Follows `parts` from `start` as far as the keys exist: *found
  // components, ending at *key, whose parent is *parent (when asked).
  WinError Walk(Hive& hive, int64_t start, const std::vector<ZELStringView>& parts, int64_t* key,
                size_t* found, int64_t* parent);
  WinError OpenFrom(Hive& hive, int64_t start, const ZELString& path, KeyAccess access,
                    std::unique_ptr<RegistryKey>* key);
  WinError MissingOrDeleted(Hive& hive, int64_t key);
  // Brackets an operation's writes: inside a scope they join the hive's
  // scope transaction, outside they get their own (*own set).
  WinError BeginWrites(Hive& hive, bool* own);
  WinError FinishWrites(Hive& hive, bool own, WinError result);
  WinError JoinScope(Hive& hive);
  WinError BeginWriteInOrder(Hive& hive);
  // Inside a scope, makes the hive's reads share one transaction.
  WinError JoinReadScope(Hive& hive);
  int IndexOf(const Hive& hive) const;

  std::unique_ptr<Hive> hives_[2];
  HiveCallScope scope_;
  // Scratch of one operation at a time, kept for their room: the components
  // of the path it was given (views into it) and a folded name.
  std::vector<ZELStringView> parts_;
  ZELString fold_;
};

// The file name of `root`'s hive in a registry directory.
const char* HiveFileName(RegistryRoot root);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_REGISTRY_POSIX_H_
