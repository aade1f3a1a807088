/*
 * Registers itself as SQLite's default VFS, passes file operations on to the previous default, and
 * keeps an ordered log of those that change files under one directory. StartRecording copies the
 * files' starting bytes and clears the log; successful creates, writes, truncates, syncs and
 * deletes are then appended to it. Rebuild replays that log up to a chosen index over the starting
 * bytes and writes the files as a power cut there could have left them. Separately, FailOpen and
 * FailWrite arm a single failure by count, which the file methods return in place of the real call
 * and whose errno GetLastError then hands out.
 */
#include "reliability/recording_vfs_posix.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

namespace dezodi::reliability {

// SQLite allocates one block of szOsFile bytes per open file; this struct takes its front and the
// real VFS's file object follows directly behind, which is where real() points. `base` must stay
// the first member, because SQLite holds the block as a sqlite3_file* and Of() casts it straight
// back.
struct RecordingVfs::File {
  sqlite3_file base;
  RecordingVfs* owner;
  std::string name;
  bool shm_opened = false;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }

  static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

  void Record(FileOp::Kind kind, int64_t offset, const void* data, int size) {
    if (!owner->recording_ || !owner->Recorded(name)) return;
    FileOp op{kind, name, offset, {}};
    if (data)
      op.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    owner->ops_.push_back(std::move(op));
  }

  // SQLite frees the block but knows nothing of the C++ members, so the destructor is run by hand
  // here; without it `name` would leak. The real file is closed first, while the block is still
  // whole.
  static int Close(sqlite3_file* f) {
    File* file = Of(f);
    int rc = file->real()->pMethods ? file->real()->pMethods->xClose(file->real()) : SQLITE_OK;
    file->~File();
    return rc;
  }
  static int Read(sqlite3_file* f, void* data, int size, sqlite3_int64 offset) {
    return Of(f)->real()->pMethods->xRead(Of(f)->real(), data, size, offset);
  }
  // The failure check comes before the real write, so an injected error leaves neither bytes on
  // disk nor an op in the log. Recording waits for SQLITE_OK, as Rebuild takes each logged write
  // for one the file received in full.
  static int Write(sqlite3_file* f, const void* data, int size, sqlite3_int64 offset) {
    if (Of(f)->owner->CountWrite()) return SQLITE_IOERR_WRITE;
    int rc = Of(f)->real()->pMethods->xWrite(Of(f)->real(), data, size, offset);
    if (rc == SQLITE_OK) Of(f)->Record(FileOp::kWrite, offset, data, size);
    return rc;
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    int rc = Of(f)->real()->pMethods->xTruncate(Of(f)->real(), size);
    if (rc == SQLITE_OK) Of(f)->Record(FileOp::kTruncate, size, nullptr, 0);
    return rc;
  }
  // Syncs share one counter with writes: after FailWrite(3, e), a write, a write and a sync make
  // the sync fail. A failed sync is not logged, so Rebuild goes on treating the writes before it
  // as unsynced.
  static int Sync(sqlite3_file* f, int flags) {
    if (Of(f)->owner->CountWrite()) return SQLITE_IOERR_FSYNC;
    int rc = Of(f)->real()->pMethods->xSync(Of(f)->real(), flags);
    if (rc == SQLITE_OK) Of(f)->Record(FileOp::kSync, 0, nullptr, 0);
    return rc;
  }
  static int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Of(f)->real()->pMethods->xFileSize(Of(f)->real(), size);
  }
  static int Lock(sqlite3_file* f, int level) {
    return Of(f)->real()->pMethods->xLock(Of(f)->real(), level);
  }
  static int Unlock(sqlite3_file* f, int level) {
    return Of(f)->real()->pMethods->xUnlock(Of(f)->real(), level);
  }
  static int CheckReservedLock(sqlite3_file* f, int* out) {
    return Of(f)->real()->pMethods->xCheckReservedLock(Of(f)->real(), out);
  }
  static int FileControl(sqlite3_file* f, int op, void* arg) {
    return Of(f)->real()->pMethods->xFileControl(Of(f)->real(), op, arg);
  }
  static int SectorSize(sqlite3_file* f) {
    return Of(f)->real()->pMethods->xSectorSize(Of(f)->real());
  }
  static int DeviceCharacteristics(sqlite3_file* f) {
    return Of(f)->real()->pMethods->xDeviceCharacteristics(Of(f)->real());
  }
  // SQLite calls this once per region, but the first call after an open or an unmap stands for
  // opening the -shm file, so that one alone is counted. An injected failure leaves `shm_opened`
  // false, and a retry counts as a new open.
  static int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    File* file = Of(f);
    if (!file->shm_opened) {
      if (file->owner->CountOpen(file->name + "-shm")) {
        *out = nullptr;
        return SQLITE_CANTOPEN;
      }
      file->shm_opened = true;
    }
    return file->real()->pMethods->xShmMap(file->real(), page, size, extend, out);
  }
  static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Of(f)->real()->pMethods->xShmLock(Of(f)->real(), offset, n, flags);
  }
  static void ShmBarrier(sqlite3_file* f) { Of(f)->real()->pMethods->xShmBarrier(Of(f)->real()); }
  static int ShmUnmap(sqlite3_file* f, int delete_flag) {
    Of(f)->shm_opened = false;
    return Of(f)->real()->pMethods->xShmUnmap(Of(f)->real(), delete_flag);
  }
  static int Fetch(sqlite3_file* f, sqlite3_int64 offset, int size, void** out) {
    return Of(f)->real()->pMethods->xFetch(Of(f)->real(), offset, size, out);
  }
  static int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return Of(f)->real()->pMethods->xUnfetch(Of(f)->real(), offset, p);
  }
};

namespace {

// Version 3 tells SQLite that the shared-memory methods (from 2) and Fetch/Unfetch (from 3) are
// present. They forward without a check, so the real VFS's files must offer them too.
const sqlite3_io_methods kMethods = {
    3,
    RecordingVfs::File::Close,
    RecordingVfs::File::Read,
    RecordingVfs::File::Write,
    RecordingVfs::File::Truncate,
    RecordingVfs::File::Sync,
    RecordingVfs::File::FileSize,
    RecordingVfs::File::Lock,
    RecordingVfs::File::Unlock,
    RecordingVfs::File::CheckReservedLock,
    RecordingVfs::File::FileControl,
    RecordingVfs::File::SectorSize,
    RecordingVfs::File::DeviceCharacteristics,
    RecordingVfs::File::ShmMap,
    RecordingVfs::File::ShmLock,
    RecordingVfs::File::ShmBarrier,
    RecordingVfs::File::ShmUnmap,
    RecordingVfs::File::Fetch,
    RecordingVfs::File::Unfetch,
};

RecordingVfs* Owner(sqlite3_vfs* vfs) { return static_cast<RecordingVfs*>(vfs->pAppData); }

bool EndsWith(const std::string& text, const char* suffix) {
  size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

// Connections that name no VFS go through this one from here on. Version 2 covers
// xCurrentTimeInt64 and stops short of the system-call hooks of version 3, which are not filled
// in.
RecordingVfs::RecordingVfs() {
  sqlite3_initialize();
  real_ = sqlite3_vfs_find(nullptr);
  vfs_.iVersion = 2;
  vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
  vfs_.mxPathname = real_->mxPathname;
  vfs_.zName = "dezodi-recording";
  vfs_.pAppData = this;
  vfs_.xOpen = Open;
  vfs_.xDelete = Delete;
  vfs_.xAccess = Access;
  vfs_.xFullPathname = FullPathname;
  vfs_.xRandomness = Randomness;
  vfs_.xSleep = Sleep;
  vfs_.xCurrentTime = CurrentTime;
  vfs_.xGetLastError = GetLastError;
  vfs_.xCurrentTimeInt64 = CurrentTimeInt64;
  sqlite3_vfs_register(&vfs_, /*makeDflt=*/1);
}

// Connections opened through this object must be closed before it goes, since their files keep a
// pointer to it.
RecordingVfs::~RecordingVfs() {
  sqlite3_vfs_unregister(&vfs_);
  sqlite3_vfs_register(real_, 1);
}

int RecordingVfs::Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags,
                       int* out_flags) {
  RecordingVfs* owner = Owner(vfs);
  std::string path = name ? name : "";
  // SQLite calls xClose on a file whose open failed if pMethods is set, so it stays null until the
  // real open has succeeded.
  f->pMethods = nullptr;
  if (EndsWith(path, "-wal") && owner->CountOpen(path)) return SQLITE_CANTOPEN;
  struct stat st;
  // Looked up before the real open, which may create the file and so hide that it is new.
  const bool existed = !path.empty() && stat(path.c_str(), &st) == 0;
  File* file = new (f) File{{nullptr}, owner, path};
  // The caller's own `name` is passed on, not the copy in `path`: SQLite keeps URI parameters
  // behind the name's terminator and keeps that pointer valid while the file is open.
  int rc = owner->real_->xOpen(owner->real_, name, file->real(), flags, out_flags);
  if (rc != SQLITE_OK) {
    if (file->real()->pMethods) file->real()->pMethods->xClose(file->real());
    file->~File();
    f->pMethods = nullptr;
    return rc;
  }
  file->base.pMethods = &kMethods;
  if (!existed && (flags & SQLITE_OPEN_CREATE)) file->Record(FileOp::kCreate, 0, nullptr, 0);
  return SQLITE_OK;
}

int RecordingVfs::Delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  RecordingVfs* owner = Owner(vfs);
  int rc = owner->real_->xDelete(owner->real_, name, sync_dir);
  std::string path = name ? name : "";
  if (rc == SQLITE_OK && owner->recording_ && owner->Recorded(path))
    owner->ops_.push_back(FileOp{FileOp::kDelete, path, 0, {}});
  return rc;
}

int RecordingVfs::Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return Owner(vfs)->real_->xAccess(Owner(vfs)->real_, name, flags, out);
}
int RecordingVfs::FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return Owner(vfs)->real_->xFullPathname(Owner(vfs)->real_, name, size, out);
}
int RecordingVfs::Randomness(sqlite3_vfs* vfs, int size, char* out) {
  return Owner(vfs)->real_->xRandomness(Owner(vfs)->real_, size, out);
}
int RecordingVfs::Sleep(sqlite3_vfs* vfs, int microseconds) {
  return Owner(vfs)->real_->xSleep(Owner(vfs)->real_, microseconds);
}
int RecordingVfs::CurrentTime(sqlite3_vfs* vfs, double* out) {
  return Owner(vfs)->real_->xCurrentTime(Owner(vfs)->real_, out);
}
// An injected errno is given out once and cleared, so later errors report the real VFS's value
// again.
int RecordingVfs::GetLastError(sqlite3_vfs* vfs, int size, char* out) {
  RecordingVfs* owner = Owner(vfs);
  if (owner->last_errno_ != 0) {
    int e = owner->last_errno_;
    owner->last_errno_ = 0;
    return e;
  }
  return owner->real_->xGetLastError(owner->real_, size, out);
}
int RecordingVfs::CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return Owner(vfs)->real_->xCurrentTimeInt64(Owner(vfs)->real_, out);
}

// The added slash keeps siblings out: with directory "/tmp/a", "/tmp/a/user.hive" matches and
// "/tmp/ab/user.hive" does not. Shared memory is left out because SQLite rebuilds it from the log
// file when it next opens the hive.
bool RecordingVfs::Recorded(const std::string& file) const {
  return !directory_.empty() && file.compare(0, directory_.size() + 1, directory_ + "/") == 0 &&
         !EndsWith(file, "-shm");
}

// Fires on the exact count, so one armed failure hits one open: after FailOpen(2, e) the first
// counted open passes, the second fails and the third passes. An nth of 0 arms nothing.
bool RecordingVfs::CountOpen(const std::string& file) {
  ++opens_;
  if (fail_at_ == 0 || opens_ != fail_at_) return false;
  last_errno_ = fail_errno_;
  return true;
}

bool RecordingVfs::CountWrite() {
  ++writes_;
  if (write_fail_at_ == 0 || writes_ != write_fail_at_) return false;
  last_errno_ = write_errno_;
  return true;
}

void RecordingVfs::FailWrite(long nth, int error) {
  write_fail_at_ = nth;
  write_errno_ = error;
  writes_ = 0;
}

void RecordingVfs::FailOpen(long nth, int error) {
  fail_at_ = nth;
  fail_errno_ = error;
  opens_ = 0;
}

// `directory` must be spelled as in the full paths SQLite passes to Open, without a trailing
// slash, or Recorded matches nothing. The bytes read here count as durable in every rebuild.
void RecordingVfs::StartRecording(const std::string& directory) {
  directory_ = directory;
  initial_.clear();
  ops_.clear();
  for (const char* name : {"machine.hive", "machine.hive-wal", "user.hive", "user.hive-wal"}) {
    std::ifstream in(directory + "/" + name, std::ios::binary);
    if (!in) continue;
    initial_[directory + "/" + name].assign(std::istreambuf_iterator<char>(in), {});
  }
  recording_ = true;
}

std::vector<size_t> RecordingVfs::SyncPoints() const {
  std::vector<size_t> points;
  for (size_t i = 0; i < ops_.size(); ++i)
    if (ops_[i].kind == FileOp::kSync) points.push_back(i);
  return points;
}

// Cuts before op `point`: ops with a lower index happened. Creates and deletes always take effect;
// `mode` decides about writes and truncates not yet synced. `target` must exist, and `random`
// advances with each draw, so repeating a result needs the same order of calls.
void RecordingVfs::Rebuild(size_t point, Unsynced mode, std::mt19937_64& random,
                           const std::string& target) const {
  std::map<std::string, size_t> last_sync;
  // Holds one past the file's last sync. With a write at 1, a sync at 2 and a write at 3, a cut at
  // 4 gives 3: op 1 is synced and op 3 is not. A cut at 2 leaves op 1 unsynced too.
  for (size_t i = 0; i < point && i < ops_.size(); ++i)
    if (ops_[i].kind == FileOp::kSync) last_sync[ops_[i].file] = i + 1;
  std::map<std::string, std::vector<uint8_t>> files = initial_;
  std::bernoulli_distribution half(0.5);
  for (size_t i = 0; i < point && i < ops_.size(); ++i) {
    const FileOp& op = ops_[i];
    auto& bytes = files[op.file];
    if (op.kind == FileOp::kCreate) continue;  // made by files[] above
    if (op.kind == FileOp::kDelete) {
      files.erase(op.file);
      continue;
    }
    if (op.kind == FileOp::kSync) continue;
    const bool synced = i < last_sync[op.file];
    bool apply =
        synced || mode == Unsynced::kKept ||
        ((mode == Unsynced::kRandomSubset || mode == Unsynced::kTornSectors) && half(random));
    if (!apply) continue;
    if (op.kind == FileOp::kTruncate) {
      bytes.resize(static_cast<size_t>(op.offset));
      continue;
    }
    const size_t end = static_cast<size_t>(op.offset) + op.data.size();
    // Grows the file before any sector is dropped, so a lost sector past the old end reads as
    // zeros and the length still reaches the write's end.
    if (bytes.size() < end) bytes.resize(end);
    // Sectors are counted from the start of the write: 1200 bytes split into 512, 512 and 176. In
    // torn mode an unsynced write has already passed one coin toss as a whole before each sector
    // gets its own.
    for (size_t sector = 0; sector < op.data.size(); sector += 512) {
      // A torn write keeps some of its 512-byte sectors and not others.
      if (!synced && mode == Unsynced::kTornSectors && half(random)) continue;
      const size_t n = std::min<size_t>(512, op.data.size() - sector);
      std::memcpy(bytes.data() + op.offset + sector, op.data.data() + sector, n);
    }
  }
  for (const auto& [path, bytes] : files) {
    std::ofstream out(target + "/" + BaseName(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace dezodi::reliability
