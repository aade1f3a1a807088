#include "platform/posix/registry_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/key_names.h"
#include "platform/posix/cached_hive_keys.h"
#include "platform/posix/hive_db.h"
#include "platform/posix/hive_keys.h"
#include "platform/posix/hive_location.h"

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
  // The scope has written to this hive.
  bool wrote = false;
  // The file `db` was opened on, to notice it deleted or replaced: checked
  // at the first use of the hive in each export call.
  std::string file;
  dev_t device = 0;
  ino_t inode = 0;
  bool identity_checked = false;
  // Counts the files opened; a key handle from an earlier one is stale.
  uint64_t generation = 0;
  // The key and value operations on `db`, plain or with a memory of the
  // transaction around them.
  std::unique_ptr<HiveKeys> keys;
};

struct PosixKey : RegistryKey {
  PosixKey(RegistryRoot r, int64_t i, KeyAccess a, uint64_t g)
      : root(r), id(i), access(a), generation(g) {}
  RegistryRoot root;
  int64_t id;
  KeyAccess access;
  uint64_t generation;
};

namespace {

constexpr int64_t kRootKey = HiveDb::kRootKey;

bool CanRead(KeyAccess access) { return access != KeyAccess::kWrite; }
bool CanWrite(KeyAccess access) { return access != KeyAccess::kRead; }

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

// The kernel's table of locks, whole, in `text`; false when it cannot be
// read. The kernel hands the table out a page per read and finds where the
// next page starts by counting lines again: while other processes drop
// locks listed before a lock, a reading can skip that lock's line. Large
// reads keep the pages few; WriteLockHolder reads again when it finds
// nothing.
bool ReadLockTable(std::string* text) {
  const int fd = open("/proc/locks", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string table;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      *text = std::move(table);
      return n == 0;
    }
    table.append(chunk.data(), static_cast<size_t>(n));
  }
}

// The holder of a write lock found in one reading of the lock table (see
// WriteLockHolder), or 0.
long WriteLockHolderIn(const std::string& text, const struct stat& st, off_t offset, off_t length) {
  if (text.empty()) return 0;
  FILE* table = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!table) return 0;
  const long self = static_cast<long>(getpid());
  long holder = 0;
  char line[512];
  while (holder == 0 && std::fgets(line, sizeof line, table)) {
    // "1: POSIX  ADVISORY  WRITE 1422 fe:00:11723327 120 120"; a waiter's
    // line has "->" after the number and holds nothing.
    char kind[16], mode[16], access[16], end_text[24];
    long pid = 0;
    unsigned major_number = 0, minor_number = 0;
    unsigned long long inode = 0, start = 0;
    if (std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%llu %llu %23s", kind, mode, access, &pid,
                    &major_number, &minor_number, &inode, &start, end_text) != 9)
      continue;
    if (std::strcmp(access, "WRITE") != 0 || std::strcmp(kind, "FLOCK") == 0) continue;
    if (major_number != major(st.st_dev) || minor_number != minor(st.st_dev) ||
        inode != static_cast<unsigned long long>(st.st_ino) || pid == self)
      continue;
    const unsigned long long last =
        std::strcmp(end_text, "EOF") == 0 ? ~0ULL : std::strtoull(end_text, nullptr, 10);
    const auto first_byte = static_cast<unsigned long long>(offset);
    const auto last_byte = static_cast<unsigned long long>(offset + length - 1);
    if (start <= last_byte && last >= first_byte) holder = pid;
  }
  std::fclose(table);
  return holder;
}

// Another process's lock on `length` bytes at `offset` of `path` that
// keeps others from writing: its process id (-1 when the lock belongs to
// no process, an open file description's), or 0 when there is none.
// Read from the kernel's table of locks, never by opening the file: closing
// any descriptor of a file drops every lock this process holds on it, also
// those of this process's own SQLite connections.
long WriteLockHolder(const std::string& path, off_t offset, off_t length) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  // A lock held all along is missed by a reading only while others' locks
  // come and go (ReadLockTable): one reading in twenty under a storm of
  // them; ten readings in a row miss it next to never. A hive with no
  // holder costs ten readings, only on the way to an error.
  for (int reading = 0; reading < 10; ++reading) {
    std::string table;
    if (!ReadLockTable(&table)) return 0;
    if (const long holder = WriteLockHolderIn(table, st, offset, length)) return holder;
  }
  return 0;
}

// "process 1234, name" for a holder the system names; "" otherwise.
std::string HolderText(long pid) {
  if (pid <= 0) return std::string();
  std::string text = "process " + std::to_string(pid);
  if (FILE* comm = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "re")) {
    char name[64] = {};
    if (std::fgets(name, sizeof name, comm)) {
      std::string n(name);
      while (!n.empty() && (n.back() == '\n' || n.back() == '\r')) n.pop_back();
      if (!n.empty()) text += ", " + n;
    }
    std::fclose(comm);
  }
  return text;
}

// SQLite's lock bytes: the log's write lock in the shared-memory file, and
// the main file's pending, reserved and shared bytes (a writer in another
// journal mode, or a connection holding the file exclusively).
long HiveLockHolder(const std::string& file) {
  constexpr off_t kLogWriteLock = 120;
  constexpr off_t kPendingByte = 0x40000000;
  constexpr off_t kLockBytes = 2 + 510;
  long holder = WriteLockHolder(file + "-shm", kLogWriteLock, 1);
  return holder != 0 ? holder : WriteLockHolder(file, kPendingByte, kLockBytes);
}

}  // namespace

const char* HiveFileName(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine ? "machine.hive" : "user.hive";
}

PosixRegistry::PosixRegistry(HiveMemory memory) {
  hives_[0] = std::make_unique<Hive>(RegistryRoot::kLocalMachine);
  hives_[1] = std::make_unique<Hive>(RegistryRoot::kCurrentUser);
  for (auto& hive : hives_) {
    hive->keys = std::make_unique<HiveKeys>();
    if (memory == HiveMemory::kPerTransaction)
      hive->keys = std::make_unique<CachedHiveKeys>(std::move(hive->keys));
  }
}

PosixRegistry::~PosixRegistry() = default;

PosixRegistry::Hive& PosixRegistry::HiveOf(RegistryRoot root) {
  return *hives_[root == RegistryRoot::kLocalMachine ? 0 : 1];
}

// Keys handed in are ours and of the file open now; anything else is an
// invalid handle, not a crash.
PosixKey* PosixRegistry::Own(RegistryKey& key) {
  auto* k = dynamic_cast<PosixKey*>(&key);
  return k && k->generation == HiveOf(k->root).generation ? k : nullptr;
}

std::unique_ptr<RegistryKey> PosixRegistry::NewKey(RegistryRoot root, int64_t id,
                                                   KeyAccess access) {
  return std::make_unique<PosixKey>(root, id, access, HiveOf(root).generation);
}

// One lstat: the path still names the file that is open.
bool PosixRegistry::StillTheOpenFile(const Hive& hive) const {
  struct stat st;
  return lstat(hive.file.c_str(), &st) == 0 && st.st_dev == hive.device && st.st_ino == hive.inode;
}

RootDiagnosis PosixRegistry::DiagnoseRoot(RegistryRoot root) {
  RootDiagnosis diagnosis;
  HiveLocation location;
  diagnosis.error = LocateHive(root, &location, &diagnosis.problem);
  if (!Succeeded(diagnosis.error)) return diagnosis;
  diagnosis.error = MakeHiveDirectory(location, /*create=*/false, &diagnosis.problem);
  if (Succeeded(diagnosis.error)) diagnosis.error = CheckHiveFiles(location, &diagnosis.problem);
  struct stat st;
  bool stale_log =
      lstat(location.file.c_str(), &st) != 0 && lstat((location.file + "-wal").c_str(), &st) == 0;
  if (Succeeded(diagnosis.error) && stale_log && access(location.directory.c_str(), W_OK) == 0) {
    HiveDirectoryLock lock(location.directory);
    MoveStaleLog(location, &diagnosis.note);
  }
  return diagnosis;
}

WinError PosixRegistry::EnsureOpen(Hive& hive, bool for_write) {
  if (hive.db && !hive.stand_in) {
    if (hive.identity_checked) return WinError::kSuccess;
    // Inside an export call once, outside at every open.
    hive.identity_checked = scope_.active();
    if (StillTheOpenFile(hive)) return WinError::kSuccess;
    // Deleted or replaced under us: writing on would go to a file nobody
    // else sees. Start again from the path, as a new process would.
    hive.db->EmptyLogOfMovedFile();
    hive.db.reset();
    ++hive.generation;
  }
  return OpenHiveFile(hive, for_write);
}

WinError PosixRegistry::OpenHiveFile(Hive& hive, bool for_write) {
  HiveLocation location;
  std::string problem;
  WinError e = LocateHive(hive.root, &location, &problem);
  if (!Succeeded(e)) return e;
  bool forced_read_only = MachineForcedReadOnly(hive.root);
  struct stat st;
  bool exists = lstat(location.file.c_str(), &st) == 0;
  // A missing hive reads as empty: only a write makes its directory and file.
  if (!exists && !forced_read_only && for_write) {
    e = MakeHiveDirectory(location, /*create=*/true, &problem);
    if (!Succeeded(e)) return e;
  }
  e = CheckHiveFiles(location, &problem);
  if (!Succeeded(e)) return e;
  // The log and shared-memory files live beside the hive: writing needs the
  // directory too.
  bool writable = access(location.directory.c_str(), W_OK) == 0 &&
                  (!exists || access(location.file.c_str(), W_OK) == 0);
  bool may_create = writable && !forced_read_only;
  std::unique_ptr<HiveDb> db;
  e = WinError::kFileNotFound;
  if (exists) {
    e = HiveDb::Open(location.file, writable, may_create, &db);
  } else if (may_create && for_write) {
    {
      // Making the file a hive below waits for other processes' locks of
      // it, so the directory's lock ends with the file's creation.
      HiveDirectoryLock lock(location.directory);
      std::string note;  // nobody to tell: the host learns it from DiagnoseRoot
      MoveStaleLog(location, &note);
      e = CreateHiveFile(location);
    }
    if (Succeeded(e)) e = HiveDb::Open(location.file, writable, may_create, &db);
  }
  if (Succeeded(e)) {
    // The call read the empty stand-in: another process may have made the
    // hive meanwhile, so what it read may be stale. It runs again.
    const bool read_stand_in = hive.stand_in && hive.db && hive.db->InTransaction();
    hive.db = std::move(db);
    hive.db->AttachScope(&scope_);
    hive.writable = writable;
    hive.stand_in = false;
    hive.reading = false;
    hive.file = location.file;
    hive.identity_checked = scope_.active();
    if (lstat(location.file.c_str(), &st) == 0) {
      hive.device = st.st_dev;
      hive.inode = st.st_ino;
    }
    if (read_stand_in && scope_.active() && !scope_.failed()) {
      // Still empty in the snapshot the call goes on with: what it read
      // holds. Otherwise it runs again.
      e = JoinReadScope(hive);
      if (!Succeeded(e)) return e;
      bool has_keys = false;
      e = hive.db->HasChildrenFrom(kRootKey, &has_keys);
      if (!Succeeded(e)) return e;
      ZELString name;
      uint32_t type = 0;
      std::vector<uint8_t> data;
      std::string fold;
      e = hive.db->ValueAt(kRootKey, 0, &name, &type, &data, &fold);
      if (e != WinError::kNoMoreItems && !Succeeded(e)) return e;
      if (has_keys || Succeeded(e)) {
        scope_.Conflict(IndexOf(hive));
        return WinError::kSharingViolation;
      }
    }
    return WinError::kSuccess;
  }
  if (e != WinError::kFileNotFound) {
    // A file that is not a hive, or one that may not be opened, fails that
    // root's operations and leaves the call going; anything else (an I/O
    // error) fails the call like any fault.
    if (e != WinError::kAccessDenied && e != WinError::kBadDatabase) scope_.Fault(e, location.file);
    return e;
  }
  if (!hive.db) hive.db = HiveDb::OpenEmpty();
  if (!hive.db) return WinError::kNotEnoughMemory;
  hive.db->AttachScope(&scope_);
  hive.writable = false;
  hive.stand_in = true;
  return WinError::kSuccess;
}

WinError PosixRegistry::WriteRefusal(const Hive& hive) const {
  if (hive.stand_in || !hive.writable || MachineForcedReadOnly(hive.root))
    return WinError::kAccessDenied;
  return WinError::kSuccess;
}

WinError PosixRegistry::Walk(Hive& hive, int64_t start, const std::vector<ZELStringView>& parts,
                             int64_t* key, size_t* found, int64_t* parent) {
  *key = start;
  *found = 0;
  if (parent) *parent = start;
  for (ZELStringView part : parts) {
    FoldNameInto(part, &fold_);
    int64_t child = 0;
    WinError e = hive.keys->FindChild(*hive.db, *key, fold_, &child);
    if (e == WinError::kFileNotFound) break;
    if (!Succeeded(e)) return e;
    if (parent) *parent = *key;
    *key = child;
    ++*found;
  }
  return WinError::kSuccess;
}

// What a miss on `key` means: the key itself is gone (kKeyDeleted), or only
// what was looked for in it (kFileNotFound).
WinError PosixRegistry::MissingOrDeleted(Hive& hive, int64_t key) {
  bool exists = true;
  WinError e = hive.keys->KeyExists(*hive.db, key, &exists);
  if (!Succeeded(e)) return e;
  return exists ? WinError::kFileNotFound : WinError::kKeyDeleted;
}

WinError PosixRegistry::OpenFrom(Hive& hive, int64_t start, const ZELString& path, KeyAccess access,
                                 std::unique_ptr<RegistryKey>* key) {
  std::vector<ZELStringView>& parts = parts_;
  const HiveKeys::Recalled recalled =
      hive.db ? hive.keys->Recall(*hive.db, start, path) : HiveKeys::Recalled();
  if (recalled.kind == HiveKeys::Recalled::kKey) {
    if (CanWrite(access) && !Succeeded(WriteRefusal(hive))) return WinError::kAccessDenied;
    *key = NewKey(hive.root, recalled.key, access);
    return WinError::kSuccess;
  }
  // From a recalled parent the path was split before and the transaction
  // is open, so neither is done again.
  const bool from_parent = recalled.kind == HiveKeys::Recalled::kParent;
  int64_t base = start;
  WinError e = WinError::kSuccess;
  if (from_parent) {
    base = recalled.key;
    parts.assign(1, recalled.last);
  } else {
    e = SplitKeyPath(ZELStringView(path), &parts);
    if (!Succeeded(e)) return e;
    e = JoinReadScope(hive);
    if (!Succeeded(e)) return e;
  }
  int64_t id = base;
  size_t found = 0;
  int64_t parent = base;
  e = Walk(hive, base, parts, &id, &found, &parent);
  if (!Succeeded(e)) return e;
  if (found == 0 && start != kRootKey && !from_parent) {
    e = MissingOrDeleted(hive, start);
    if (e != WinError::kFileNotFound) return e;
  }
  if (!from_parent && !parts.empty())
    hive.keys->Learn(*hive.db, start, path, {parts.size(), found, id, parent});
  if (found < parts.size()) return WinError::kFileNotFound;
  if (CanWrite(access) && !Succeeded(WriteRefusal(hive))) return WinError::kAccessDenied;
  *key = NewKey(hive.root, id, access);
  return WinError::kSuccess;
}

WinError PosixRegistry::OpenKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                std::unique_ptr<RegistryKey>* key) {
  if (!key) return WinError::kInvalidParameter;
  WinError e = scope_.refusal();
  if (!Succeeded(e)) return e;
  Hive& hive = HiveOf(root);
  e = EnsureOpen(hive, CanWrite(access));
  if (!Succeeded(e)) return e;
  return OpenFrom(hive, kRootKey, path, access, key);
}

WinError PosixRegistry::OpenSubKey(RegistryKey& parent, const ZELString& path, KeyAccess access,
                                   std::unique_ptr<RegistryKey>* key) {
  if (!key) return WinError::kInvalidParameter;
  auto* k = Own(parent);
  if (!k) return WinError::kInvalidHandle;
  WinError e = scope_.refusal();
  if (!Succeeded(e)) return e;
  return OpenFrom(HiveOf(k->root), k->id, path, access, key);
}

WinError PosixRegistry::CreateKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                  std::unique_ptr<RegistryKey>* key) {
  if (!key) return WinError::kInvalidParameter;
  std::vector<ZELStringView>& parts = parts_;
  Hive& hive = HiveOf(root);
  // Only a transaction of this call recalls anything, and what it recalls
  // was split, and found sound, when it was learnt: the split is left to
  // paths met for the first time.
  HiveKeys::Recalled recalled =
      hive.db ? hive.keys->Recall(*hive.db, kRootKey, path) : HiveKeys::Recalled();
  const uint64_t recalled_in = hive.db ? hive.db->transaction_serial() : 0;
  WinError e = WinError::kSuccess;
  if (recalled.kind == HiveKeys::Recalled::kNothing) {
    e = SplitKeyPath(ZELStringView(path), &parts);
    if (!Succeeded(e)) return e;
  }
  e = scope_.refusal();
  if (!Succeeded(e)) return e;
  e = EnsureOpen(hive, /*for_write=*/true);
  if (!Succeeded(e)) return e;
  // A hive opened afresh (the file made just now) knows none of it: its
  // serial is new.
  if (recalled.kind != HiveKeys::Recalled::kNothing &&
      hive.db->transaction_serial() != recalled_in) {
    recalled = HiveKeys::Recalled();
    e = SplitKeyPath(ZELStringView(path), &parts);
    if (!Succeeded(e)) return e;
  }
  e = JoinReadScope(hive);
  if (!Succeeded(e)) return e;
  if (recalled.kind == HiveKeys::Recalled::kKey) {
    if (CanWrite(access) && !Succeeded(WriteRefusal(hive))) return WinError::kAccessDenied;
    *key = NewKey(root, recalled.key, access);
    return WinError::kSuccess;
  }
  const bool from_parent = recalled.kind == HiveKeys::Recalled::kParent;
  int64_t base = kRootKey;
  if (from_parent) {
    base = recalled.key;
    parts.assign(1, recalled.last);
  }
  // Within a call the first look counts: the call's writes continue from
  // the snapshot it read (or the call runs again). Outside one (or if the
  // transaction changed meanwhile), the look is taken again under the lock.
  const bool in_transaction = hive.db->InTransaction();
  const uint64_t looked_in = hive.db->transaction_serial();
  int64_t id = base;
  size_t found = 0;
  int64_t parent = base;
  e = Walk(hive, base, parts, &id, &found, &parent);
  if (!Succeeded(e)) return e;
  bool complete = found == parts.size();
  if ((!complete || CanWrite(access)) && !Succeeded(WriteRefusal(hive)))
    return WinError::kAccessDenied;
  if (!complete) {
    bool own = false;
    e = BeginWrites(hive, &own);
    if (!Succeeded(e)) return e;
    // Another process may have created or deleted keys on the way since a
    // first look taken outside this transaction.
    if (!in_transaction || hive.db->transaction_serial() != looked_in) {
      if (from_parent) e = SplitKeyPath(ZELStringView(path), &parts);
      if (Succeeded(e)) e = Walk(hive, kRootKey, parts, &id, &found, &parent);
    }
    for (size_t i = found; Succeeded(e) && i < parts.size(); ++i) {
      FoldNameInto(parts[i], &fold_);
      parent = id;
      e = hive.keys->InsertKey(*hive.db, parent, parts[i], fold_, &id);
    }
    e = FinishWrites(hive, own, e);
    if (!Succeeded(e)) return e;
  }
  if (!from_parent && !parts.empty())
    hive.keys->Learn(*hive.db, kRootKey, path, {parts.size(), parts.size(), id, parent});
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
  WinError e = scope_.refusal();
  if (Succeeded(e)) e = JoinReadScope(hive);
  if (!Succeeded(e)) return e;
  ValueRead read;
  read.dest = data;
  read.capacity = size ? *size : 0;
  FoldNameInto(name, &fold_);
  e = hive.db->ReadValue(k->id, fold_, &read);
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
  WinError e = scope_.refusal();
  if (Succeeded(e)) e = WriteRefusal(hive);
  if (!Succeeded(e)) return e;
  e = JoinScope(hive);
  if (!Succeeded(e)) return e;
  bool key_found = false;
  FoldNameInto(name, &fold_);
  e = hive.keys->WriteValue(*hive.db, k->id, name, fold_, static_cast<uint32_t>(type), data, size,
                            &key_found);
  if (!Succeeded(e)) return e;
  return key_found ? WinError::kSuccess : WinError::kKeyDeleted;
}

WinError PosixRegistry::DeleteValue(RegistryKey& key, const ZELString& name) {
  auto* k = Own(key);
  if (!k) return WinError::kInvalidHandle;
  if (!CanWrite(k->access)) return WinError::kAccessDenied;
  Hive& hive = HiveOf(k->root);
  WinError e = scope_.refusal();
  if (Succeeded(e)) e = WriteRefusal(hive);
  if (!Succeeded(e)) return e;
  e = JoinScope(hive);
  if (!Succeeded(e)) return e;
  bool removed = false;
  FoldNameInto(name, &fold_);
  e = hive.keys->RemoveValue(*hive.db, k->id, fold_, &removed);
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
  WinError e = scope_.refusal();
  if (Succeeded(e)) e = JoinReadScope(hive);
  if (!Succeeded(e)) return e;
  ZELString child;
  std::string fold;
  e = hive.keys->ChildNameAt(*hive.db, k->id, index, &child, &fold);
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
  WinError e = scope_.refusal();
  if (Succeeded(e)) e = JoinReadScope(hive);
  if (!Succeeded(e)) return e;
  ZELString value_name;
  uint32_t value_type = 0;
  std::vector<uint8_t> value_data;
  std::string fold;
  e = hive.keys->ValueAt(*hive.db, k->id, index, &value_name, &value_type, &value_data, &fold);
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
  std::vector<ZELStringView>& parts = parts_;
  WinError e = SplitKeyPath(ZELStringView(subkey), &parts);
  if (Succeeded(e)) e = scope_.refusal();
  if (Succeeded(e)) e = JoinReadScope(hive);
  if (!Succeeded(e)) return e;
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
  // An empty path deletes the handle's own key, whose name we do not have.
  if (Succeeded(e))
    e = hive.keys->DeleteKey(*hive.db, target_parent,
                             parts.empty() ? ZELStringView() : parts.back(), target);
  return FinishWrites(hive, own, e);
}

WinError PosixRegistry::DeleteTree(RegistryKey& parent, const ZELString& subkey) {
  auto* k = Own(parent);
  if (!k) return WinError::kInvalidHandle;
  std::vector<ZELStringView>& parts = parts_;
  WinError e = SplitKeyPath(ZELStringView(subkey), &parts);
  if (!Succeeded(e)) return e;
  if (parts.empty()) return WinError::kInvalidParameter;
  Hive& hive = HiveOf(k->root);
  e = scope_.refusal();
  if (Succeeded(e)) e = WriteRefusal(hive);
  if (!Succeeded(e)) return e;
  bool own = false;
  e = BeginWrites(hive, &own);
  if (!Succeeded(e)) return e;
  // Found under the write lock, so the tree cannot grow in between.
  int64_t target = k->id;
  size_t found = 0;
  e = Walk(hive, k->id, parts, &target, &found, nullptr);
  if (Succeeded(e) && found < parts.size())
    e = found == 0 ? MissingOrDeleted(hive, k->id) : WinError::kFileNotFound;
  if (Succeeded(e)) e = hive.keys->DeleteSubtree(*hive.db, target);
  return FinishWrites(hive, own, e);
}

void PosixRegistry::BeginAtomicScope() {
  if (!scope_.Enter()) return;
  for (auto& hive : hives_) hive->identity_checked = false;
}

ScopeResult PosixRegistry::EndAtomicScope() {
  ScopeResult result;
  if (!scope_.outermost()) {
    scope_.Leave();
    return result;
  }
  for (auto& hive : hives_) hive->identity_checked = false;
  // One commit per hive. The two files cannot commit as one: each is all or
  // nothing by itself, and a failed commit after another hive's tells which
  // one holds the call's writes.
  bool commit = !scope_.failed() && !scope_.conflicted();
  for (auto& hive : hives_) {
    bool wrote = hive->wrote;
    hive->reading = false;
    hive->wrote = false;
    if (!hive->db || !hive->db->InTransaction()) continue;
    if (commit) {
      WinError e = hive->db->Commit();
      if (Succeeded(e)) {
        if (wrote) result.stored.push_back(hive->root);
        continue;
      }
      scope_.Fault(e, hive->db->path());
      commit = false;
    }
    hive->db->Rollback();
  }
  if (scope_.failed()) {
    result.end = ScopeEnd::kFailed;
    result.error = scope_.fault();
    result.hive = scope_.fault_hive();
    result.side_effect_only = scope_.fault_in_side_effect();
  } else if (scope_.conflicted()) {
    result.end = ScopeEnd::kRetry;
  }
  if (result.end == ScopeEnd::kCommitted) result.stored.clear();
  scope_.Leave();
  return result;
}

std::string PosixRegistry::LockedHive() {
  for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
    HiveLocation location;
    std::string problem;
    if (!Succeeded(LocateHive(root, &location, &problem))) continue;
    const long holder = HiveLockHolder(location.file);
    if (holder == 0) continue;
    const std::string who = HolderText(holder);
    return who.empty() ? location.file : location.file + " (held by " + who + ")";
  }
  return std::string();
}

void PosixRegistry::FailAtomicScope(WinError error) {
  scope_.Fault(Succeeded(error) ? WinError::kGenFailure : error, std::string());
}

int PosixRegistry::IndexOf(const Hive& hive) const {
  return hive.root == RegistryRoot::kLocalMachine ? 0 : 1;
}

WinError PosixRegistry::JoinReadScope(Hive& hive) {
  if (!scope_.active() || hive.db->InTransaction()) return WinError::kSuccess;
  if (scope_.lock_first(IndexOf(hive)) && Succeeded(WriteRefusal(hive))) {
    // The run again after a conflict: read and write under the lock.
    return BeginWriteInOrder(hive);
  }
  WinError e = hive.db->BeginRead();
  hive.reading = Succeeded(e);
  return e;
}

WinError PosixRegistry::JoinScope(Hive& hive) {
  if (!scope_.active()) return WinError::kSuccess;
  hive.wrote = true;
  if (hive.db->InTransaction() && !hive.reading) return WinError::kSuccess;
  if (hive.reading && hive.db->InTransaction()) {
    // The call's writes continue from what it read: on the same snapshot,
    // or, when another process wrote in between, not at all (run again).
    WinError e = hive.db->Upgrade();
    if (e == WinError::kSharingViolation && !scope_.failed()) scope_.Conflict(IndexOf(hive));
    if (Succeeded(e)) hive.reading = false;
    return e;
  }
  hive.reading = false;
  return BeginWriteInOrder(hive);
}

// One order for the two write locks, machine first, then user, so that two
// calls writing both hives never wait for each other: a run again that will
// write the machine hive takes its lock before the user hive's, and a call
// never waits for the machine hive's lock while it holds the user hive's;
// it runs again instead, then taking both in order.
WinError PosixRegistry::BeginWriteInOrder(Hive& hive) {
  Hive& machine = *hives_[0];
  Hive& user = *hives_[1];
  if (&hive == &user && scope_.lock_first(0) &&
      Succeeded(EnsureOpen(machine, /*for_write=*/true)) && !machine.db->InTransaction() &&
      Succeeded(WriteRefusal(machine))) {
    WinError e = machine.db->BeginWrite();
    if (!Succeeded(e)) return e;
    machine.reading = false;
  }
  if (&hive == &machine && scope_.active() && user.db && user.db->InTransaction() &&
      !user.reading) {
    WinError e = machine.db->TryBeginWrite();
    if (e == WinError::kSharingViolation && !scope_.failed()) {
      scope_.Conflict(0);
      scope_.Conflict(1);
    }
    return e;
  }
  return hive.db->BeginWrite();
}

WinError PosixRegistry::BeginWrites(Hive& hive, bool* own) {
  *own = !scope_.active();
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
