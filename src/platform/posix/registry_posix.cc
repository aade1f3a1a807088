#include "platform/posix/registry_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/common/key_names.h"
#include "platform/posix/hive_db.h"
#include "platform/posix/hive_transaction_cache.h"

namespace dezodi::platform {

struct PosixRegistry::Hive {
  explicit Hive(RegistryRoot r) : root(r) {}
  RegistryRoot root;
  std::unique_ptr<HiveDb> db;
  // The file could be opened for writing.
  bool writable = false;
  // No hive file exists and none may be made: `db` is an empty hive in
  // memory, and the file is looked for again at the next open.
  bool stand_in = false;
  // `db` holds the scope's read transaction (not a write transaction).
  bool reading = false;
  // Lookups and listings of the current transaction of `db`.
  HiveTransactionCache cache;
};

namespace {

constexpr int64_t kRootKey = HiveDb::kRootKey;

struct PosixKey : RegistryKey {
  PosixKey(RegistryRoot r, int64_t i, KeyAccess a) : root(r), id(i), access(a) {}
  RegistryRoot root;
  int64_t id;
  KeyAccess access;
};

bool CanRead(KeyAccess access) { return access != KeyAccess::kWrite; }
bool CanWrite(KeyAccess access) { return access != KeyAccess::kRead; }

// Keys handed in are ours; anything else is an invalid handle, not a crash.
PosixKey* Own(RegistryKey& key) { return dynamic_cast<PosixKey*>(&key); }

std::unique_ptr<RegistryKey> NewKey(RegistryRoot root, int64_t id, KeyAccess access) {
  return std::make_unique<PosixKey>(root, id, access);
}

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Lets tests refuse machine writes although they run as root, for whom no
// file mode denies anything. Read at every write, so it can be switched.
bool MachineForcedReadOnly(RegistryRoot root) {
  if (root != RegistryRoot::kLocalMachine) return false;
  const char* value = NonEmptyEnv("DEZODI_MACHINE_HIVE_READONLY");
  return value && std::strcmp(value, "0") != 0;
}

struct HiveLocation {
  std::string file;
  std::string directory;
  mode_t directory_mode;
};

WinError LocateHive(RegistryRoot root, HiveLocation* location) {
  bool machine = root == RegistryRoot::kLocalMachine;
  if (const char* dir = NonEmptyEnv("DEZODI_REGISTRY_DIR")) {
    location->directory = dir;
    location->directory_mode = 0755;
  } else if (machine) {
    location->directory = "/var/lib/dezodi";
    location->directory_mode = 0755;
  } else {
    if (const char* data_home = NonEmptyEnv("XDG_DATA_HOME")) {
      location->directory = data_home;
    } else if (const char* home = NonEmptyEnv("HOME")) {
      location->directory = std::string(home) + "/.local/share";
    } else {
      return WinError::kPathNotFound;
    }
    location->directory += "/dezodi";
    location->directory_mode = 0700;  // a user's own settings
  }
  location->file = location->directory + "/" + HiveFileName(root);
  return WinError::kSuccess;
}

// mkdir -p. Failures are not reported: they show as a directory that
// cannot be written.
void MakeDirectories(const std::string& path, mode_t mode) {
  for (size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
    std::string prefix = pos == std::string::npos ? path : path.substr(0, pos);
    if (!prefix.empty() && mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return;
    if (pos == std::string::npos) return;
  }
}

}  // namespace

const char* HiveFileName(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine ? "machine.hive" : "user.hive";
}

PosixRegistry::PosixRegistry() {
  hives_[0] = std::make_unique<Hive>(RegistryRoot::kLocalMachine);
  hives_[1] = std::make_unique<Hive>(RegistryRoot::kCurrentUser);
}

PosixRegistry::~PosixRegistry() = default;

PosixRegistry::Hive& PosixRegistry::HiveOf(RegistryRoot root) {
  return *hives_[root == RegistryRoot::kLocalMachine ? 0 : 1];
}

WinError PosixRegistry::EnsureOpen(Hive& hive) {
  if (hive.db && !hive.stand_in) return WinError::kSuccess;
  HiveLocation location;
  WinError e = LocateHive(hive.root, &location);
  if (!Succeeded(e)) return e;
  bool forced_read_only = MachineForcedReadOnly(hive.root);
  struct stat st;
  bool exists = stat(location.file.c_str(), &st) == 0;
  if (!exists && !forced_read_only) MakeDirectories(location.directory, location.directory_mode);
  // The log and shared-memory files live beside the hive: writing needs the
  // directory too.
  bool writable = access(location.directory.c_str(), W_OK) == 0 &&
                  (!exists || access(location.file.c_str(), W_OK) == 0);
  bool may_create = writable && !forced_read_only;
  std::unique_ptr<HiveDb> db;
  e = WinError::kFileNotFound;
  if (exists || may_create) e = HiveDb::Open(location.file, writable, may_create, &db);
  if (Succeeded(e)) {
    hive.db = std::move(db);
    hive.writable = writable;
    hive.stand_in = false;
    hive.reading = false;
    return WinError::kSuccess;
  }
  if (e != WinError::kFileNotFound) return e;
  if (!hive.db) hive.db = HiveDb::OpenEmpty();
  if (!hive.db) return WinError::kNotEnoughMemory;
  hive.writable = false;
  hive.stand_in = true;
  return WinError::kSuccess;
}

WinError PosixRegistry::WriteRefusal(const Hive& hive) const {
  if (hive.stand_in || !hive.writable || MachineForcedReadOnly(hive.root))
    return WinError::kAccessDenied;
  return WinError::kSuccess;
}

WinError PosixRegistry::Walk(Hive& hive, int64_t start, const std::vector<ZELString>& parts,
                             int64_t* key, size_t* found, int64_t* parent) {
  *key = start;
  *found = 0;
  if (parent) *parent = start;
  // Within a transaction a key once found is not looked up again.
  const bool cached = hive.cache.Sync(*hive.db);
  for (const ZELString& part : parts) {
    const ZELString fold = FoldName(part);
    int64_t child = 0;
    if (!cached || !hive.cache.FindChild(*key, fold, &child)) {
      WinError e = hive.db->FindChild(*key, fold, &child);
      if (e == WinError::kFileNotFound) child = HiveTransactionCache::kAbsent;
      if (e != WinError::kFileNotFound && !Succeeded(e)) {
        hive.cache.Clear();
        return e;
      }
      // Misses too: a generation looks for a key, then creates it.
      if (cached) hive.cache.AddChild(*key, fold, child);
    }
    if (child == HiveTransactionCache::kAbsent) break;
    if (parent) *parent = *key;
    *key = child;
    ++*found;
  }
  return WinError::kSuccess;
}

bool PosixRegistry::KnownParent(Hive& hive, int64_t start, const ZELString& path, int64_t* parent,
                                std::vector<ZELString>* last) {
  const size_t slash = path.rfind(ZELCHAR('\\'));
  if (slash == ZELString::npos || slash == 0 || slash + 1 == path.size()) return false;
  if (path.size() - slash - 1 > kMaxKeyNameChars) return false;  // let the split refuse it
  if (!hive.db || !hive.cache.Sync(*hive.db)) return false;
  if (!hive.cache.FindPath(start, path.substr(0, slash), parent)) return false;
  last->assign(1, path.substr(slash + 1));
  return true;
}

// What a miss on `key` means: the key itself is gone (kKeyDeleted), or only
// what was looked for in it (kFileNotFound).
WinError PosixRegistry::MissingOrDeleted(Hive& hive, int64_t key) {
  bool exists = true;
  WinError e = hive.db->KeyExists(key, &exists);
  if (!Succeeded(e)) return e;
  return exists ? WinError::kFileNotFound : WinError::kKeyDeleted;
}

WinError PosixRegistry::OpenFrom(Hive& hive, int64_t start, const ZELString& path, KeyAccess access,
                                 std::unique_ptr<RegistryKey>* key) {
  JoinReadScope(hive);
  int64_t id = start;
  if (!path.empty() && hive.cache.Sync(*hive.db) && hive.cache.FindPath(start, path, &id)) {
    if (CanWrite(access) && !Succeeded(WriteRefusal(hive))) return WinError::kAccessDenied;
    *key = NewKey(hive.root, id, access);
    return WinError::kSuccess;
  }
  std::vector<ZELString> parts;
  int64_t base = start;
  // A known parent leaves one name to look up (it existed in this
  // transaction, so the key asked for is missing at most).
  const bool from_parent = KnownParent(hive, start, path, &base, &parts);
  WinError e = from_parent ? WinError::kSuccess : SplitKeyPath(path, &parts);
  if (!Succeeded(e)) return e;
  size_t found = 0;
  e = Walk(hive, base, parts, &id, &found, nullptr);
  if (!Succeeded(e)) return e;
  if (found == 0 && start != kRootKey && !from_parent) {
    e = MissingOrDeleted(hive, start);
    if (e != WinError::kFileNotFound) return e;
  }
  if (found < parts.size()) return WinError::kFileNotFound;
  if (!parts.empty() && hive.cache.Sync(*hive.db)) hive.cache.AddPath(start, path, id);
  if (CanWrite(access) && !Succeeded(WriteRefusal(hive))) return WinError::kAccessDenied;
  *key = NewKey(hive.root, id, access);
  return WinError::kSuccess;
}

WinError PosixRegistry::OpenKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                std::unique_ptr<RegistryKey>* key) {
  if (!key) return WinError::kInvalidParameter;
  Hive& hive = HiveOf(root);
  WinError e = EnsureOpen(hive);
  if (!Succeeded(e)) return e;
  return OpenFrom(hive, kRootKey, path, access, key);
}

WinError PosixRegistry::OpenSubKey(RegistryKey& parent, const ZELString& path, KeyAccess access,
                                   std::unique_ptr<RegistryKey>* key) {
  if (!key) return WinError::kInvalidParameter;
  auto* k = Own(parent);
  if (!k) return WinError::kInvalidHandle;
  return OpenFrom(HiveOf(k->root), k->id, path, access, key);
}

WinError PosixRegistry::CreateKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                  std::unique_ptr<RegistryKey>* key) {
  if (!key) return WinError::kInvalidParameter;
  Hive& hive = HiveOf(root);
  // A path found in this transaction was split and opened before.
  int64_t known = 0;
  if (hive.db && !hive.stand_in && !path.empty() && hive.cache.Sync(*hive.db) &&
      hive.cache.FindPath(kRootKey, path, &known)) {
    if (CanWrite(access) && !Succeeded(WriteRefusal(hive))) return WinError::kAccessDenied;
    *key = NewKey(root, known, access);
    return WinError::kSuccess;
  }
  // Under the write lock a known parent leaves one name to look up.
  std::vector<ZELString> parts;
  int64_t base = kRootKey;
  const bool from_parent = hive.db && !hive.stand_in && hive.db->InTransaction() &&
                           !hive.reading && KnownParent(hive, kRootKey, path, &base, &parts);
  WinError e = from_parent ? WinError::kSuccess : SplitKeyPath(path, &parts);
  if (!Succeeded(e)) return e;
  e = EnsureOpen(hive);
  if (!Succeeded(e)) return e;
  JoinReadScope(hive);
  // Already under the write lock, the first look is the one that counts.
  const bool writing = hive.db->InTransaction() && !hive.reading;
  int64_t id = base;
  size_t found = 0;
  e = Walk(hive, base, parts, &id, &found, nullptr);
  if (!Succeeded(e)) return e;
  bool complete = found == parts.size();
  if ((!complete || CanWrite(access)) && !Succeeded(WriteRefusal(hive)))
    return WinError::kAccessDenied;
  if (!complete) {
    bool own = false;
    e = BeginWrites(hive, &own);
    if (!Succeeded(e)) return e;
    // Walk again under the write lock: another process may have created or
    // deleted keys on the way since the first look.
    if (!writing) e = Walk(hive, kRootKey, parts, &id, &found, nullptr);
    const bool cached = hive.cache.Sync(*hive.db);
    for (size_t i = found; Succeeded(e) && i < parts.size(); ++i) {
      const ZELString fold = FoldName(parts[i]);
      int64_t parent = id;
      e = hive.db->InsertKey(parent, parts[i], fold, &id);
      if (Succeeded(e) && cached) hive.cache.KeyInserted(parent, fold, id);
    }
    if (!Succeeded(e)) hive.cache.Clear();
    e = FinishWrites(hive, own, e);
    if (!Succeeded(e)) return e;
  }
  if (!parts.empty() && hive.cache.Sync(*hive.db)) hive.cache.AddPath(kRootKey, path, id);
  *key = NewKey(root, id, access);
  return WinError::kSuccess;
}

WinError PosixRegistry::QueryValue(RegistryKey& key, const ZELString& name, ValueType* type,
                                   uint8_t* data, uint32_t* size) {
  auto* k = Own(key);
  if (!k) return WinError::kInvalidHandle;
  if (!CanRead(k->access)) return WinError::kAccessDenied;
  if (data && !size) return WinError::kInvalidParameter;
  Hive& hive = HiveOf(k->root);
  JoinReadScope(hive);
  ValueRead read;
  read.dest = data;
  read.capacity = size ? *size : 0;
  WinError e = hive.db->ReadValue(k->id, FoldName(name), &read);
  if (e == WinError::kFileNotFound) return MissingOrDeleted(hive, k->id);
  if (!Succeeded(e)) return e;
  if (type) *type = static_cast<ValueType>(read.type);
  if (!size) return WinError::kSuccess;
  *size = static_cast<uint32_t>(read.size);
  return data && !read.copied ? WinError::kMoreData : WinError::kSuccess;
}

WinError PosixRegistry::SetValue(RegistryKey& key, const ZELString& name, ValueType type,
                                 const uint8_t* data, uint32_t size) {
  auto* k = Own(key);
  if (!k) return WinError::kInvalidHandle;
  if (!CanWrite(k->access)) return WinError::kAccessDenied;
  if (name.size() > kMaxValueNameChars) return WinError::kInvalidParameter;
  if (!data && size > 0) return WinError::kNoAccess;
  Hive& hive = HiveOf(k->root);
  WinError e = WriteRefusal(hive);
  if (!Succeeded(e)) return e;
  e = JoinScope(hive);
  if (!Succeeded(e)) return e;
  bool key_found = false;
  hive.cache.ValuesChanged(k->id);
  e = hive.db->WriteValue(k->id, name, FoldName(name), static_cast<uint32_t>(type), data, size,
                          &key_found);
  if (!Succeeded(e)) return e;
  return key_found ? WinError::kSuccess : WinError::kKeyDeleted;
}

WinError PosixRegistry::DeleteValue(RegistryKey& key, const ZELString& name) {
  auto* k = Own(key);
  if (!k) return WinError::kInvalidHandle;
  if (!CanWrite(k->access)) return WinError::kAccessDenied;
  Hive& hive = HiveOf(k->root);
  WinError e = WriteRefusal(hive);
  if (!Succeeded(e)) return e;
  e = JoinScope(hive);
  if (!Succeeded(e)) return e;
  bool removed = false;
  hive.cache.ValuesChanged(k->id);
  e = hive.db->RemoveValue(k->id, FoldName(name), &removed);
  if (!Succeeded(e)) return e;
  return removed ? WinError::kSuccess : MissingOrDeleted(hive, k->id);
}

WinError PosixRegistry::EnumKey(RegistryKey& key, uint32_t index, ZELCHAR* name,
                                uint32_t* name_chars) {
  auto* k = Own(key);
  if (!k) return WinError::kInvalidHandle;
  if (!CanRead(k->access)) return WinError::kAccessDenied;
  if (!name || !name_chars) return WinError::kInvalidParameter;
  Hive& hive = HiveOf(k->root);
  JoinReadScope(hive);
  using Listing = HiveTransactionCache::Listing;
  // Listing index after index from a cursor keeps a whole listing linear.
  const bool cached = hive.cache.Sync(*hive.db);
  const std::string* after = cached ? hive.cache.After(Listing::kKeys, k->id, index) : nullptr;
  ZELString child;
  std::string fold;
  WinError e = after ? hive.db->ChildNameAfter(k->id, *after, &child, &fold)
                     : hive.db->ChildNameAt(k->id, index, &child, &fold);
  if (Succeeded(e) && cached) hive.cache.Listed(Listing::kKeys, k->id, index, fold);
  if (e == WinError::kNoMoreItems) {
    // A deleted key has no children either; tell the two apart.
    e = MissingOrDeleted(hive, k->id);
    return e == WinError::kFileNotFound ? WinError::kNoMoreItems : e;
  }
  if (!Succeeded(e)) return e;
  if (*name_chars <= child.size()) return WinError::kMoreData;
  child.copy(name, child.size());
  name[child.size()] = 0;
  *name_chars = static_cast<uint32_t>(child.size());
  return WinError::kSuccess;
}

WinError PosixRegistry::EnumValue(RegistryKey& key, uint32_t index, ZELString* name,
                                  ValueType* type, std::vector<uint8_t>* data) {
  auto* k = Own(key);
  if (!k) return WinError::kInvalidHandle;
  if (!CanRead(k->access)) return WinError::kAccessDenied;
  if (!name || !type || !data) return WinError::kInvalidParameter;
  Hive& hive = HiveOf(k->root);
  JoinReadScope(hive);
  using Listing = HiveTransactionCache::Listing;
  const bool cached = hive.cache.Sync(*hive.db);
  const std::string* after = cached ? hive.cache.After(Listing::kValues, k->id, index) : nullptr;
  ZELString value_name;
  uint32_t value_type = 0;
  std::vector<uint8_t> value_data;
  std::string fold;
  WinError e =
      after ? hive.db->ValueAfter(k->id, *after, &value_name, &value_type, &value_data, &fold)
            : hive.db->ValueAt(k->id, index, &value_name, &value_type, &value_data, &fold);
  if (Succeeded(e) && cached) hive.cache.Listed(Listing::kValues, k->id, index, fold);
  if (e == WinError::kNoMoreItems) {
    e = MissingOrDeleted(hive, k->id);
    return e == WinError::kFileNotFound ? WinError::kNoMoreItems : e;
  }
  if (!Succeeded(e)) return e;
  *name = std::move(value_name);
  *type = static_cast<ValueType>(value_type);
  *data = std::move(value_data);
  return WinError::kSuccess;
}

WinError PosixRegistry::DeleteKey(RegistryKey& parent, const ZELString& subkey) {
  auto* k = Own(parent);
  if (!k) return WinError::kInvalidHandle;
  Hive& hive = HiveOf(k->root);
  std::vector<ZELString> parts;
  WinError e = SplitKeyPath(subkey, &parts);
  if (!Succeeded(e)) return e;
  JoinReadScope(hive);
  int64_t target = k->id, target_parent = k->id;
  size_t found = 0;
  e = Walk(hive, k->id, parts, &target, &found, &target_parent);
  if (!Succeeded(e)) return e;
  if (found == 0) {
    e = MissingOrDeleted(hive, k->id);
    if (e != WinError::kFileNotFound) return e;
  }
  if (found < parts.size()) return WinError::kFileNotFound;
  // Deleting needs no right on the handle (the registry checks the key's
  // own security instead), but a root is never deleted.
  if (target == kRootKey) return WinError::kAccessDenied;
  e = WriteRefusal(hive);
  if (!Succeeded(e)) return e;
  bool own = false;
  e = BeginWrites(hive, &own);
  if (!Succeeded(e)) return e;
  // Check again under the write lock, so no child appears in between.
  bool exists = false, has_children = false;
  e = hive.db->KeyExists(target, &exists);
  if (Succeeded(e) && !exists) e = WinError::kFileNotFound;
  if (Succeeded(e)) e = hive.db->HasChildren(target, &has_children);
  if (Succeeded(e) && has_children) e = WinError::kAccessDenied;
  if (Succeeded(e)) e = hive.db->DeleteKeyRow(target);
  // An empty path deletes the handle's own key, whose name we do not have.
  if (Succeeded(e) && !parts.empty() && hive.cache.Sync(*hive.db))
    hive.cache.KeyDeleted(target_parent, FoldName(parts.back()), target);
  else
    hive.cache.Clear();
  return FinishWrites(hive, own, e);
}

void PosixRegistry::BeginAtomicScope() { ++scope_depth_; }

void PosixRegistry::EndAtomicScope() {
  if (scope_depth_ == 0 || --scope_depth_ > 0) return;
  // One commit per hive. The two files cannot commit as one; each is all or
  // nothing by itself.
  for (auto& hive : hives_) {
    hive->reading = false;
    if (!hive->db || !hive->db->InTransaction()) continue;
    if (!Succeeded(hive->db->Commit())) hive->db->Rollback();
  }
}

void PosixRegistry::JoinReadScope(Hive& hive) {
  if (scope_depth_ == 0 || hive.db->InTransaction()) return;
  // Failing to begin only leaves each read to take its own snapshot.
  hive.reading = Succeeded(hive.db->BeginRead());
}

WinError PosixRegistry::JoinScope(Hive& hive) {
  if (scope_depth_ == 0) return WinError::kSuccess;
  if (hive.db->InTransaction() && !hive.reading) return WinError::kSuccess;
  if (hive.reading) {
    // A read transaction cannot take the write lock (its snapshot may be
    // old): end it, then wait for the lock like any writer. Writers check
    // again what they read before (keys deleted meanwhile).
    hive.reading = false;
    if (!Succeeded(hive.db->Commit())) hive.db->Rollback();
  }
  return hive.db->BeginWrite();
}

WinError PosixRegistry::BeginWrites(Hive& hive, bool* own) {
  *own = scope_depth_ == 0;
  return *own ? hive.db->BeginWrite() : JoinScope(hive);
}

WinError PosixRegistry::FinishWrites(Hive& hive, bool own, WinError result) {
  if (!own) return result;
  if (Succeeded(result)) {
    result = hive.db->Commit();
    if (Succeeded(result)) return result;
  }
  hive.db->Rollback();
  return result;
}

}  // namespace dezodi::platform
