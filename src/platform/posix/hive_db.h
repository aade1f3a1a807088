// One registry hive stored in one SQLite database: the connection, the
// schema, and the few row operations the registry is built from. Names are
// passed as UTF-16; the fold of a name (platform/common/key_names.h) decides
// identity and order.
#ifndef DEZODI_PLATFORM_POSIX_HIVE_DB_H_
#define DEZODI_PLATFORM_POSIX_HIVE_DB_H_

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "platform/posix/hive_call_scope.h"
#include "platform/text.h"
#include "platform/win_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dezodi::platform {

// What a file operation was doing when the system answered an error.
enum class IoStep { kOpen, kRead, kWrite, kSync };

// The one table of errno values, for every open, read, write and sync of
// the hives: only EACCES, EPERM and EROFS are a refusal (kAccessDenied);
// ENOSPC and EDQUOT are kDiskFull, ENOMEM kNotEnoughMemory, and every other
// value is a fault of its step (kReadFault for an open or a read,
// kWriteFault for a write or a sync). 0 is kSuccess.
WinError WinErrorFromErrno(int error_number, IoStep step);

// SQLite's result codes, with the errno of the system call that failed
// (sqlite3_system_errno) for those that come from one. A file that is not a
// hive (not SQLite, or another program's database) gives kBadDatabase;
// SQLite's own refusals kAccessDenied; "cannot open" (the hive, its log or
// its shared memory) what the errno table says, a fault when it says
// nothing; an I/O error always a fault (the table's code for its step, a
// refusal counting as EIO); a lock that stayed taken beyond the budget
// kSharingViolation; a trigger's refusal (an injected fault) kWriteFault.
WinError WinErrorFromSqlite(int sqlite_code, int system_errno);

// What ReadValue found. Fill `dest` and `capacity` before the call; the data
// are copied to `dest` only when it is not null and the value fits.
struct ValueRead {
  uint8_t* dest = nullptr;
  uint64_t capacity = 0;
  uint32_t type = 0;
  uint64_t size = 0;
  bool copied = false;
};

class HiveDb {
 public:
  // Every hive has its root key; it cannot be deleted.
  static constexpr int64_t kRootKey = 1;

  // Opens the hive file at `path` (UTF-8).
  // `writable`: open for reading and writing, creating the file when it is
  // missing; otherwise read-only. `initialize`: give a file without a hive
  // yet (new or zero bytes) the schema; when false such a file gives
  // kFileNotFound and is left as it is.
  // A file that is not a hive gives kBadDatabase and is never written to.
  static WinError Open(const std::string& path, bool writable, bool initialize,
                       std::unique_ptr<HiveDb>* db);
  // An empty hive in memory.
  static std::unique_ptr<HiveDb> OpenEmpty();

  ~HiveDb();
  HiveDb(const HiveDb&) = delete;
  HiveDb& operator=(const HiveDb&) = delete;

  // Transactions. BeginWrite takes the write lock at once (waiting for
  // other writers up to the busy timeout).
  WinError BeginWrite();
  // The same without waiting: kSharingViolation, with no fault reported,
  // when another connection holds the write lock.
  WinError TryBeginWrite();
  // A read transaction: every read until Commit sees one snapshot, and
  // pays the log's locks once instead of once per statement.
  WinError BeginRead();
  // Makes the read transaction a write transaction on the same snapshot.
  // kSharingViolation, with no fault reported, when another process holds
  // the write lock or committed since the snapshot: the reads are stale.
  WinError Upgrade();
  WinError Commit();
  void Rollback();
  bool InTransaction() const;
  // Changes at every begin and end of a transaction (and is never 0): what
  // was learnt in one transaction is known to hold while it is unchanged.
  // Unique across hives, so a reopened hive never repeats one.
  uint64_t transaction_serial() const { return serial_; }

  // Keys. Missing child or key: kFileNotFound.
  WinError FindChild(int64_t parent, ZELStringView fold, int64_t* child);
  WinError InsertKey(int64_t parent, ZELStringView name, ZELStringView fold, int64_t* key);
  WinError KeyExists(int64_t key, bool* exists);
  // Name (and stored fold) of the child at `index` in the order of the
  // folds; past the end: kNoMoreItems.
  WinError ChildNameAt(int64_t parent, uint32_t index, ZELString* name, std::string* fold_bytes);
  // The same for the first child whose stored fold comes after `after`.
  WinError ChildNameAfter(int64_t parent, const std::string& after, ZELString* name,
                          std::string* fold_bytes);
  WinError HasChildren(int64_t key, bool* has_children);
  // Whether any key names `first` or a larger id as its parent.
  WinError HasChildrenFrom(int64_t first, bool* has_children);
  // Deletes the key row and its values (the caller checked for children).
  WinError DeleteKeyRow(int64_t key);
  // Deletes the key, every key below it and all their values.
  WinError DeleteSubtree(int64_t key);

  // Values. Missing value: kFileNotFound.
  WinError ReadValue(int64_t key, ZELStringView fold, ValueRead* read);
  // Inserts or replaces (keeping the stored name's spelling). *key_found is
  // false when `key` no longer exists; nothing is written then.
  // `key_exists`: the caller knows the key exists in this transaction (it
  // inserted it), so the write skips looking for it.
  WinError WriteValue(int64_t key, ZELStringView name, ZELStringView fold, uint32_t type,
                      const uint8_t* data, uint32_t size, bool* key_found, bool key_exists = false);
  // The value at `index` in the order of the folds; past the end:
  // kNoMoreItems.
  WinError ValueAt(int64_t key, uint32_t index, ZELString* name, uint32_t* type,
                   std::vector<uint8_t>* data, std::string* fold_bytes);
  // The same for the first value whose stored fold comes after `after`.
  WinError ValueAfter(int64_t key, const std::string& after, ZELString* name, uint32_t* type,
                      std::vector<uint8_t>* data, std::string* fold_bytes);
  // *removed is false when there was no such value.
  WinError RemoveValue(int64_t key, ZELStringView fold, bool* removed);

  // Before the connection is let go because its file was deleted or
  // replaced: moves the log's commits into that old file and empties the
  // log. SQLite keeps the log of a moved file when it closes, and a new
  // file at the path would take its frames for its own.
  void EmptyLogOfMovedFile();

  // From now on faults (failures other than "absent" or "refused") and
  // lock waits go by `scope`, which must outlive this object; null detaches.
  void AttachScope(HiveCallScope* scope) { scope_ = scope; }
  // The hive file (UTF-8), for messages.
  const std::string& path() const { return path_; }

  // Runs SQL without results (test hooks, schema).
  WinError Execute(const std::string& sql);

  // The byte form of a fold as stored: big-endian code units, so that byte
  // order is code-unit order.
  static std::string FoldBytes(const ZELString& fold);
  // The same into *out, whose room is kept from call to call.
  static void FoldBytesInto(ZELStringView fold, std::string* out);

 private:
  enum Query : int;
  enum class Content { kEmpty, kHive, kForeign };

  HiveDb(sqlite3* connection, std::string path);
  static int WaitForLock(void* self, int count);
  static bool IsFault(int sqlite_code, WinError error);
  // WinErrorFromSqlite with the connection's last errno.
  WinError ErrorOf(int sqlite_code) const;
  // The WinError of a failed statement, reported to the scope when it is a
  // fault.
  WinError Failure(int sqlite_code);
  WinError Prepare(Query query, sqlite3_stmt** statement);
  // Whether a query whose one parameter is a key's row id has a row.
  WinError HasRow(Query query, int64_t key, bool* has_row);
  // Runs statements whose one parameter is a key's row id, in order.
  WinError RunOnKey(std::initializer_list<Query> queries, int64_t key);
  // Runs a statement without parameters or rows (transaction control).
  WinError Step(Query query);
  void NextSerial();
  // Reads the row of a child or value query that was bound and stepped.
  WinError ChildRow(sqlite3_stmt* statement, int rc, ZELString* name, std::string* fold_bytes);
  WinError ValueRow(sqlite3_stmt* statement, int rc, ZELString* name, uint32_t* type,
                    std::vector<uint8_t>* data, std::string* fold_bytes);
  int Classify(Content* content);
  int ClassifyInSnapshot(Content* content);
  int CreateSchema();
  int UseWriteAheadLog();
  int Initialize();

  sqlite3* connection_;
  std::string path_;
  HiveCallScope* scope_ = nullptr;
  HiveCallScope::Clock::time_point wait_start_{};
  bool no_wait_ = false;
  std::unique_ptr<sqlite3_stmt*[]> statements_;
  uint64_t serial_ = 0;
  std::string fold_bytes_;  // scratch, reused to spare an allocation per call
  std::string name_bytes_;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_HIVE_DB_H_
