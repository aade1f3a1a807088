// A SQLite file layer for tests, over the default one, made the default
// while it lives: it records every write, truncation, sync, creation and
// deletion of the files it opens, so that a test can rebuild the files as a
// power cut at any point would have left them; and it can fail one open of
// a log or shared-memory file with a chosen errno, as a full disk or a
// failing device would.
#ifndef DEZODI_TESTS_RELIABILITY_RECORDING_VFS_POSIX_H_
#define DEZODI_TESTS_RELIABILITY_RECORDING_VFS_POSIX_H_

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace dezodi::reliability {

struct FileOp {
  enum Kind { kCreate, kWrite, kTruncate, kSync, kDelete } kind;
  std::string file;    // full path
  int64_t offset = 0;  // write: where; truncate: the new size
  std::vector<uint8_t> data;
};

// What happens to the writes made since a file's last sync when the power
// goes.
enum class Unsynced { kDropped, kKept, kRandomSubset, kTornSectors };

class RecordingVfs {
 public:
  RecordingVfs();
  ~RecordingVfs();
  RecordingVfs(const RecordingVfs&) = delete;
  RecordingVfs& operator=(const RecordingVfs&) = delete;

  // Starts recording the files under `directory` (whose files are taken as
  // they are now, all of them synced).
  void StartRecording(const std::string& directory);
  void StopRecording() { recording_ = false; }
  const std::vector<FileOp>& ops() const { return ops_; }
  // Indices into ops() of the syncs.
  std::vector<size_t> SyncPoints() const;

  // Writes into `target` (a directory) the files as a power cut just before
  // op `point` leaves them; the shared-memory files, which SQLite rebuilds,
  // are left out.
  void Rebuild(size_t point, Unsynced mode, std::mt19937_64& random,
               const std::string& target) const;

  // From now on the `nth` open (1 is the first) of a file whose name ends
  // in "-wal" or "-shm" fails with `error`; 0 fails none. Counts every such
  // open in opens_counted().
  void FailOpen(long nth, int error);
  long opens_counted() const { return opens_; }
  // The same for the writes and syncs of the hive files and their logs.
  void FailWrite(long nth, int error);
  long writes_counted() const { return writes_; }

  // The wrapper of one open file (its methods forward to the default layer).
  struct File;

 private:
  static int Open(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*);
  static int Delete(sqlite3_vfs*, const char*, int);
  static int Access(sqlite3_vfs*, const char*, int, int*);
  static int FullPathname(sqlite3_vfs*, const char*, int, char*);
  static int Randomness(sqlite3_vfs*, int, char*);
  static int Sleep(sqlite3_vfs*, int);
  static int CurrentTime(sqlite3_vfs*, double*);
  static int GetLastError(sqlite3_vfs*, int, char*);
  static int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64*);

  bool Recorded(const std::string& file) const;
  // True when this open is the one to fail.
  bool CountOpen(const std::string& file);
  bool CountWrite();

  sqlite3_vfs vfs_{};
  sqlite3_vfs* real_ = nullptr;
  bool recording_ = false;
  std::string directory_;
  std::map<std::string, std::vector<uint8_t>> initial_;
  std::vector<FileOp> ops_;
  long fail_at_ = 0;
  int fail_errno_ = 0;
  long opens_ = 0;
  long write_fail_at_ = 0;
  int write_errno_ = 0;
  long writes_ = 0;
  int last_errno_ = 0;
};

}  // namespace dezodi::reliability

#endif  // DEZODI_TESTS_RELIABILITY_RECORDING_VFS_POSIX_H_
