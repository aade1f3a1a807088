#include "platform/posix/hive_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <utility>

#include "platform/coding.h"

namespace dezodi::platform {
namespace {

// Several processes may use a hive at once; a writer waits for another
// one's transaction (an export call) up to the call's budget
// (HiveCallScope::BusyBudget()). Making a hive waits that long by itself.

// Marks a database as a hive of ours ("DZod"), so that another program's
// SQLite file is refused like any other file that is not a hive.
constexpr int64_t kApplicationId = 0x445A6F64;
constexpr int64_t kSchemaVersion = 1;

// Names are kept as the exact UTF-16 code units (little-endian bytes), so
// any name, even one with an unpaired surrogate, comes back as it went in.
// `fold` is the upper-cased name in big-endian bytes: BLOB comparison is
// memcmp, which then orders by code unit, as the registry enumerates.
// Key ids are never reused (AUTOINCREMENT), so a handle to a deleted key
// cannot come to name a new key.
constexpr char kSchema[] =
    "CREATE TABLE keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " fold BLOB NOT NULL,"
    " UNIQUE(parent, fold));"
    "CREATE TABLE vals("
    " key INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " fold BLOB NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    "INSERT INTO keys(id, parent, name, fold) VALUES(1, 0, x'', x'');"
    "PRAGMA application_id = 1146777444;"
    "PRAGMA user_version = 1;";
static_assert(kApplicationId == 1146777444, "schema text and constant must agree");

// Points a zero-length blob at something: a null pointer would bind NULL.
constexpr uint8_t kNoBytes[1] = {0};

// The code units of `text` as bytes in `order`, in `out` (its room kept for
// the next one).
void EncodeUnits(ZELStringView text, ByteOrder order, std::string* out) {
  out->resize(2 * text.size());
  if (!text.empty()) PutUtf16(text, order, reinterpret_cast<uint8_t*>(&(*out)[0]));
}

void EncodeLittleEndian(ZELStringView text, std::string* out) {
  EncodeUnits(text, ByteOrder::kLittleEndian, out);
}

ZELString DecodeLittleEndian(const void* bytes, int size) {
  return GetUtf16(static_cast<const uint8_t*>(bytes), static_cast<size_t>(size),
                  ByteOrder::kLittleEndian);
}

// SQLite URIs let the read-only fallback ask for immutable=1. Absolute
// paths get an empty authority ("file://" + path) so a path starting with
// "//" is not taken for a host name.
std::string FileUri(const std::string& path) {
  std::string uri = path.empty() || path[0] != '/' ? "file:" : "file://";
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

// Resets a cached statement when the operation ends, so no read snapshot
// stays open between calls (it would hold back other writers' checkpoints).
class Reset {
 public:
  explicit Reset(sqlite3_stmt* statement) : statement_(statement) {}
  ~Reset() { sqlite3_reset(statement_); }
  Reset(const Reset&) = delete;
  Reset& operator=(const Reset&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// std::string's data() is never null, so an empty name binds as x''.
int BindBytes(sqlite3_stmt* statement, int index, const std::string& bytes) {
  return sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()),
                           SQLITE_STATIC);
}

int QueryInt(sqlite3* connection, const char* sql, int64_t* value) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      *value = sqlite3_column_int64(statement, 0);
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(statement);
  return rc;
}

}  // namespace

enum HiveDb::Query : int {
  kBegin,
  kBeginRead,
  kUpgrade,
  kCommit,
  kRollback,
  kFindChild,
  kInsertKey,
  kKeyExists,
  kChildAt,
  kFirstChild,
  kChildAfter,
  kHasChildren,
  kHasChildrenFrom,
  kDeleteValues,
  kDeleteKey,
  kReadValue,
  kWriteValue,
  kWriteValueOfKnownKey,
  kRemoveValue,
  kValueAt,
  kFirstValue,
  kValueAfter,
  kDeleteTreeValues,
  kDeleteTreeKeys,
  kQueryCount
};

WinError WinErrorFromErrno(int error_number, IoStep step) {
  switch (error_number) {
    case 0:
      return WinError::kSuccess;
    // The system's refusals: the file may not be opened or changed by this
    // process. Nothing else is a refusal, whatever the step.
    case EACCES:
    case EPERM:
    case EROFS:
      return WinError::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return WinError::kDiskFull;
    case ENOMEM:
      return WinError::kNotEnoughMemory;
    default:
      // EIO, a vanished directory (ENOENT), too many open files, a stale
      // handle...: the file could not be used, a fault of the step.
      return step == IoStep::kRead || step == IoStep::kOpen ? WinError::kReadFault
                                                            : WinError::kWriteFault;
  }
}

namespace {

// The step of a failed file operation that SQLite names in its extended
// result codes.
IoStep StepOfIoError(int sqlite_code) {
  switch (sqlite_code) {
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ:
    case SQLITE_IOERR_FSTAT:
    case SQLITE_IOERR_ACCESS:
    case SQLITE_IOERR_CHECKRESERVEDLOCK:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_MMAP:
      return IoStep::kRead;
    case SQLITE_IOERR_SHMOPEN:
      return IoStep::kOpen;
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
      return IoStep::kSync;
    default:  // writes, truncation, locks, deletes
      return IoStep::kWrite;
  }
}

}  // namespace

WinError WinErrorFromSqlite(int sqlite_code, int system_errno) {
  switch (sqlite_code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return WinError::kSuccess;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return WinError::kBadDatabase;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return WinError::kAccessDenied;
    case SQLITE_CANTOPEN: {
      // SQLite says "cannot open" for the hive, its log and its shared
      // memory alike, whatever the reason: the system's answer decides.
      WinError e = WinErrorFromErrno(system_errno, IoStep::kOpen);
      return Succeeded(e) ? WinError::kReadFault : e;
    }
    case SQLITE_NOMEM:
    case SQLITE_TOOBIG:
      return WinError::kNotEnoughMemory;
    case SQLITE_IOERR: {
      if (sqlite_code == SQLITE_IOERR_NOMEM) return WinError::kNotEnoughMemory;
      IoStep step = StepOfIoError(sqlite_code);
      WinError e = WinErrorFromErrno(system_errno, step);
      // A refusal met half-way through a statement is no refusal of the
      // request: the hive was open for it. Unknown causes are faults too.
      if (Succeeded(e) || e == WinError::kAccessDenied) e = WinErrorFromErrno(EIO, step);
      return e;
    }
    case SQLITE_FULL:
      return WinError::kDiskFull;
    case SQLITE_CONSTRAINT:  // also a trigger's RAISE (an injected fault)
      return WinError::kWriteFault;
    case SQLITE_BUSY:  // the budget for lock waits is spent
    case SQLITE_LOCKED:
      return WinError::kSharingViolation;
    default:  // SQLITE_ERROR, ...
      return WinError::kGenFailure;
  }
}

HiveDb::HiveDb(sqlite3* connection, std::string path)
    : connection_(connection),
      path_(std::move(path)),
      statements_(new sqlite3_stmt*[kQueryCount]()) {
  if (connection_) sqlite3_busy_handler(connection_, &HiveDb::WaitForLock, this);
  NextSerial();
}

void HiveDb::NextSerial() {
  static std::atomic<uint64_t> last{0};
  serial_ = ++last;
}

// Waits in short naps until the call's (or, outside a call, the
// statement's) budget is spent; then the statement fails as busy.
int HiveDb::WaitForLock(void* self, int count) {
  auto* db = static_cast<HiveDb*>(self);
  if (db->no_wait_) return 0;
  auto now = HiveCallScope::Clock::now();
  if (count == 0) db->wait_start_ = now;
  auto deadline = db->scope_ ? db->scope_->Deadline(db->wait_start_)
                             : db->wait_start_ + HiveCallScope::BusyBudget();
  if (now >= deadline) return 0;
  auto nap = std::chrono::milliseconds(count < 10 ? 1 : count < 40 ? 5 : 20);
  std::this_thread::sleep_for(std::min<HiveCallScope::Clock::duration>(nap, deadline - now));
  return 1;
}

// Codes that tell what the data are (missing, refused, or a trigger's
// refusal) leave the call going; any other failure means the hive could
// not be read or written, and so the call cannot succeed.
bool HiveDb::IsFault(int sqlite_code, WinError error) {
  switch (sqlite_code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
    case SQLITE_CONSTRAINT:
      return false;
    default:
      return error != WinError::kAccessDenied;
  }
}

WinError HiveDb::ErrorOf(int sqlite_code) const {
  return WinErrorFromSqlite(sqlite_code, connection_ ? sqlite3_system_errno(connection_) : 0);
}

WinError HiveDb::Failure(int sqlite_code) {
  WinError error = ErrorOf(sqlite_code);
  if (scope_ && IsFault(sqlite_code, error)) scope_->Fault(error, path_);
  return error;
}

WinError HiveDb::Upgrade() {
  // A snapshot already taken cannot wait for the lock: SQLite answers busy
  // at once when another writer holds it or committed since.
  bool has_snapshot = sqlite3_txn_state(connection_, "main") == SQLITE_TXN_READ;
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(kUpgrade, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return WinError::kSuccess;
  if (has_snapshot && (rc & 0xFF) == SQLITE_BUSY) return WinError::kSharingViolation;
  return Failure(rc);
}

HiveDb::~HiveDb() {
  for (int i = 0; i < kQueryCount; ++i) sqlite3_finalize(statements_[i]);
  // An open transaction is rolled back: a scope that never ended is lost as
  // a whole, as if the process had died.
  sqlite3_close_v2(connection_);
}

namespace {

// Opens a connection: read-write (creating the file), read-only, or
// read-only on a file taken as unchanging.
enum class Access { kReadWrite, kReadOnly, kImmutable };

int Connect(const std::string& path, Access access, sqlite3** connection) {
  std::string uri = FileUri(path);
  if (access == Access::kReadOnly) uri += "?mode=ro";
  if (access == Access::kImmutable) uri += "?mode=ro&immutable=1";
  int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
              (access == Access::kReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                            : SQLITE_OPEN_READONLY);
  int rc = sqlite3_open_v2(uri.c_str(), connection, flags, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(*connection, 1);
  }
  return rc;
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// What the main file's first bytes say, read without SQLite, which would
// leave log files beside a file that is not ours.
enum class Header {
  kNone,     // missing or empty
  kHive,     // one of ours
  kForeign,  // not SQLite, or another program's or a newer schema's database
  kUnsure,   // SQLite without a program mark: ours while it is being made, or not
};

// Read through SQLite's own file layer, never with open and close: closing
// any descriptor of a file drops every POSIX lock this process holds on it,
// also those of another connection of this process (the tool's, a host's),
// and a process whose locks are gone looks to others as if it had closed
// the hive: the last one to close then checkpoints and deletes the log
// under the live connection, and its later commits are lost. SQLite keeps
// such a descriptor open until the process's locks on the file are gone.
Header ReadHeader(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? Header::kNone : Header::kUnsure;
  if (S_ISREG(st.st_mode) && st.st_size == 0) return Header::kNone;
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs) return Header::kUnsure;
  std::unique_ptr<char[]> memory(new char[static_cast<size_t>(vfs->szOsFile)]());
  auto* file = reinterpret_cast<sqlite3_file*>(memory.get());
  int flags = 0;
  // Unreadable: let SQLite report why.
  if (vfs->xOpen(vfs, path.c_str(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags) !=
      SQLITE_OK) {
    if (file->pMethods) file->pMethods->xClose(file);
    return Header::kUnsure;
  }
  sqlite3_int64 size = -1;
  uint8_t header[100] = {};
  int rc = file->pMethods->xFileSize(file, &size);
  if (rc == SQLITE_OK && size >= static_cast<sqlite3_int64>(sizeof header))
    rc = file->pMethods->xRead(file, header, sizeof header, 0);
  file->pMethods->xClose(file);
  if (rc != SQLITE_OK || size < 0) return Header::kUnsure;
  if (size == 0) return Header::kNone;
  // SQLite writes whole pages, so a database is never shorter than this.
  if (size < static_cast<sqlite3_int64>(sizeof header) ||
      std::memcmp(header, "SQLite format 3", 16) != 0)
    return Header::kForeign;
  uint32_t application_id = GetBigEndian32(header + 68);
  uint32_t version = GetBigEndian32(header + 60);
  if (application_id == kApplicationId)
    return version == kSchemaVersion ? Header::kHive : Header::kForeign;
  return application_id == 0 ? Header::kUnsure : Header::kForeign;
}

}  // namespace

WinError HiveDb::Open(const std::string& path, bool writable, bool initialize,
                      std::unique_ptr<HiveDb>* db) {
  Header header = ReadHeader(path);
  if (header == Header::kForeign) return WinError::kBadDatabase;
  // A log whose hive file is gone is no content (the registry moves it
  // aside); one beside a hive of zero bytes may hold the hive's first commit.
  bool has_content =
      header != Header::kNone || (FileSize(path) >= 0 && FileSize(path + "-wal") > 0);
  if (!has_content && (!writable || !initialize)) return WinError::kFileNotFound;

  Content content = header == Header::kHive ? Content::kHive : Content::kEmpty;
  if (!writable || (has_content && header != Header::kHive)) {
    // Looked at through a connection that cannot write: a read-write one
    // would roll back another program's hot journal or check-point its log.
    std::unique_ptr<HiveDb> reader;
    int rc = SQLITE_OK;
    // A read-only connection to a log-mode hive needs its shared-memory
    // file; where that cannot be made (a directory we cannot write) the
    // file is read as immutable. Its last writer check-pointed it when it
    // closed, so the main file then holds every commit.
    for (Access access : {Access::kReadOnly, Access::kImmutable}) {
      sqlite3* connection = nullptr;
      rc = Connect(path, access, &connection);
      reader.reset(new HiveDb(connection, path));  // owns it even when opening failed
      if (rc == SQLITE_OK) rc = reader->Classify(&content);
      // Only a refusal tries the next way: after a fault an immutable read
      // would miss the commits still in the log.
      if (rc == SQLITE_OK || reader->ErrorOf(rc) != WinError::kAccessDenied) break;
    }
    if (rc != SQLITE_OK) return reader->ErrorOf(rc);
    if (content == Content::kForeign) return WinError::kBadDatabase;
    if (!writable) {
      if (content != Content::kHive) return WinError::kFileNotFound;
      *db = std::move(reader);
      return WinError::kSuccess;
    }
  }
  if (content == Content::kEmpty && !initialize) return WinError::kFileNotFound;

  sqlite3* connection = nullptr;
  int rc = Connect(path, Access::kReadWrite, &connection);
  std::unique_ptr<HiveDb> hive(new HiveDb(connection, path));
  if (rc != SQLITE_OK) return hive->ErrorOf(rc);
  // FULL in WAL mode: COMMIT returns once the log is synced, so a call that
  // answers success keeps what it stored through a power cut or an OS
  // crash too, also while this process keeps the hive open (NORMAL would
  // sync only at checkpoints). One fsync of the log per commit.
  rc = sqlite3_exec(connection, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return hive->ErrorOf(rc);
  // Initialize looks again under the write lock: another process may be
  // making the same hive.
  rc = content == Content::kEmpty ? hive->Initialize() : hive->UseWriteAheadLog();
  if (rc != SQLITE_OK) return hive->ErrorOf(rc);
  *db = std::move(hive);
  return WinError::kSuccess;
}

std::unique_ptr<HiveDb> HiveDb::OpenEmpty() {
  sqlite3* connection = nullptr;
  int rc =
      sqlite3_open_v2(":memory:", &connection,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<HiveDb> hive(new HiveDb(connection, ":memory:"));
  if (rc != SQLITE_OK || hive->CreateSchema() != SQLITE_OK) return nullptr;
  return hive;
}

// Reads only: deciding must not write to a file that may not be ours. The
// reads share one snapshot: another process may be making the hive right
// now, and a mark read before its commit with a schema read after it would
// look like somebody else's database.
int HiveDb::Classify(Content* content) {
  int rc = sqlite3_exec(connection_, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = ClassifyInSnapshot(content);
  int end =
      sqlite3_exec(connection_, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  return rc != SQLITE_OK ? rc : end;
}

int HiveDb::ClassifyInSnapshot(Content* content) {
  int64_t application_id = 0;
  int rc = QueryInt(connection_, "PRAGMA application_id", &application_id);
  if (rc != SQLITE_OK) return rc;
  if (application_id == kApplicationId) {
    int64_t version = 0;
    rc = QueryInt(connection_, "PRAGMA user_version", &version);
    *content = version == kSchemaVersion ? Content::kHive : Content::kForeign;
    return rc;
  }
  if (application_id != 0) {
    *content = Content::kForeign;
    return SQLITE_OK;
  }
  int64_t objects = 0;
  rc = QueryInt(connection_, "SELECT count(*) FROM sqlite_master", &objects);
  *content = objects == 0 ? Content::kEmpty : Content::kForeign;
  return rc;
}

int HiveDb::CreateSchema() { return sqlite3_exec(connection_, kSchema, nullptr, nullptr, nullptr); }

// The file holds nothing (new or zero bytes): switch it to the log and
// create the schema, unless another process got there first.
int HiveDb::Initialize() {
  int rc = UseWriteAheadLog();
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_exec(connection_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  Content content = Content::kEmpty;
  rc = ClassifyInSnapshot(&content);
  if (rc == SQLITE_OK && content == Content::kForeign) rc = SQLITE_NOTADB;
  if (rc == SQLITE_OK && content == Content::kEmpty) rc = CreateSchema();
  if (rc == SQLITE_OK) rc = sqlite3_exec(connection_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

// Readers then never block the writer and the writer never blocks readers.
// Switching modes needs a moment without other connections; that only
// happens while several processes create the same hive, so wait a little.
int HiveDb::UseWriteAheadLog() {
  auto deadline = std::chrono::steady_clock::now() + HiveCallScope::BusyBudget();
  for (;;) {
    int rc = sqlite3_exec(connection_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    int primary = rc & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() >= deadline)
      return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

WinError HiveDb::Prepare(Query query, sqlite3_stmt** statement) {
  static constexpr const char* kSql[] = {
      // BEGIN IMMEDIATE takes the write lock up front: a deferred
      // transaction that read first could not wait for the lock and would
      // fail as busy when another process wrote in between.
      "BEGIN IMMEDIATE",
      // Takes no lock yet: the first read takes the snapshot and keeps it.
      "BEGIN DEFERRED",
      // Writes nothing, but makes the transaction a write transaction on
      // its snapshot: its reads and writes are then one serial step.
      "UPDATE keys SET parent = parent WHERE 0",
      "COMMIT",
      "ROLLBACK",
      "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2",
      "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)",
      "SELECT 1 FROM keys WHERE id = ?1",
      "SELECT name, fold FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2",
      "SELECT name, fold FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1",
      "SELECT name, fold FROM keys WHERE parent = ?1 AND fold > ?2 ORDER BY fold LIMIT 1",
      "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1",
      "SELECT 1 FROM keys WHERE parent >= ?1 LIMIT 1",
      "DELETE FROM vals WHERE key = ?1",
      "DELETE FROM keys WHERE id = ?1",
      "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2",
      // One statement checks that the key still exists and writes, so a
      // key deleted meanwhile (other handle, other process) gets no orphan.
      "INSERT INTO vals(key, name, fold, type, data)"
      " SELECT id, ?2, ?3, ?4, ?5 FROM keys WHERE id = ?1"
      " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
      "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
      " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
      "DELETE FROM vals WHERE key = ?1 AND fold = ?2",
      "SELECT name, type, data, fold FROM vals WHERE key = ?1 ORDER BY fold LIMIT 1 OFFSET ?2",
      "SELECT name, type, data, fold FROM vals WHERE key = ?1 ORDER BY fold LIMIT 1",
      "SELECT name, type, data, fold FROM vals WHERE key = ?1 AND fold > ?2"
      " ORDER BY fold LIMIT 1",
      // A subtree in one statement each, through the (parent, fold) index:
      // linear in its size whatever its depth.
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
      " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
      " DELETE FROM vals WHERE key IN tree",
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
      " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
      " DELETE FROM keys WHERE id IN tree",
  };
  static_assert(sizeof(kSql) / sizeof(kSql[0]) == kQueryCount, "one SQL text per query");
  sqlite3_stmt*& cached = statements_[query];
  if (!cached) {
    int rc = sqlite3_prepare_v3(connection_, kSql[query], -1, SQLITE_PREPARE_PERSISTENT, &cached,
                                nullptr);
    if (rc != SQLITE_OK) {
      cached = nullptr;
      return Failure(rc);
    }
  }
  *statement = cached;
  return WinError::kSuccess;
}

std::string HiveDb::FoldBytes(const ZELString& fold) {
  std::string bytes;
  FoldBytesInto(fold, &bytes);
  return bytes;
}

// Big-endian, so that SQLite's byte-wise order is the order of the code
// units.
void HiveDb::FoldBytesInto(ZELStringView fold, std::string* out) {
  EncodeUnits(fold, ByteOrder::kBigEndian, out);
}

WinError HiveDb::Step(Query query) {
  NextSerial();
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(query, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  return Failure(sqlite3_step(s));
}

WinError HiveDb::BeginWrite() { return Step(kBegin); }

WinError HiveDb::TryBeginWrite() {
  NextSerial();
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(kBegin, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  no_wait_ = true;
  int rc = sqlite3_step(s);
  no_wait_ = false;
  if ((rc & 0xFF) == SQLITE_BUSY) return WinError::kSharingViolation;
  return Failure(rc);
}

WinError HiveDb::BeginRead() { return Step(kBeginRead); }

WinError HiveDb::Commit() { return Step(kCommit); }

void HiveDb::Rollback() {
  if (InTransaction()) Step(kRollback);
}

bool HiveDb::InTransaction() const { return sqlite3_get_autocommit(connection_) == 0; }

WinError HiveDb::FindChild(int64_t parent, ZELStringView fold, int64_t* child) {
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(kFindChild, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  FoldBytesInto(fold, &fold_bytes_);
  sqlite3_bind_int64(s, 1, parent);
  BindBytes(s, 2, fold_bytes_);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return WinError::kFileNotFound;
  if (rc != SQLITE_ROW) return Failure(rc);
  *child = sqlite3_column_int64(s, 0);
  return WinError::kSuccess;
}

WinError HiveDb::InsertKey(int64_t parent, ZELStringView name, ZELStringView fold, int64_t* key) {
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(kInsertKey, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  EncodeLittleEndian(name, &name_bytes_);
  FoldBytesInto(fold, &fold_bytes_);
  sqlite3_bind_int64(s, 1, parent);
  BindBytes(s, 2, name_bytes_);
  BindBytes(s, 3, fold_bytes_);
  int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) return Failure(rc);
  *key = sqlite3_last_insert_rowid(connection_);
  return WinError::kSuccess;
}

WinError HiveDb::KeyExists(int64_t key, bool* exists) {
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(kKeyExists, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  sqlite3_bind_int64(s, 1, key);
  int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Failure(rc);
  *exists = rc == SQLITE_ROW;
  return WinError::kSuccess;
}

WinError HiveDb::ChildRow(sqlite3_stmt* s, int rc, ZELString* name, std::string* fold_bytes) {
  if (rc == SQLITE_DONE) return WinError::kNoMoreItems;
  if (rc != SQLITE_ROW) return Failure(rc);
  *name = DecodeLittleEndian(sqlite3_column_blob(s, 0), sqlite3_column_bytes(s, 0));
  const void* fold = sqlite3_column_blob(s, 1);
  int size = sqlite3_column_bytes(s, 1);
  if (!fold && size > 0) return Failure(SQLITE_NOMEM);
  fold_bytes->assign(static_cast<const char*>(fold ? fold : kNoBytes), static_cast<size_t>(size));
  return WinError::kSuccess;
}

WinError HiveDb::ChildNameAt(int64_t parent, uint32_t index, ZELString* name,
                             std::string* fold_bytes) {
  sqlite3_stmt* s = nullptr;
  // The first child needs no offset: the index finds it at once.
  WinError e = Prepare(index == 0 ? kFirstChild : kChildAt, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  sqlite3_bind_int64(s, 1, parent);
  if (index != 0) sqlite3_bind_int64(s, 2, index);
  return ChildRow(s, sqlite3_step(s), name, fold_bytes);
}

WinError HiveDb::ChildNameAfter(int64_t parent, const std::string& after, ZELString* name,
                                std::string* fold_bytes) {
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(kChildAfter, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  sqlite3_bind_int64(s, 1, parent);
  BindBytes(s, 2, after);
  return ChildRow(s, sqlite3_step(s), name, fold_bytes);
}

WinError HiveDb::HasChildren(int64_t key, bool* has_children) {
  return HasRow(kHasChildren, key, has_children);
}

WinError HiveDb::HasChildrenFrom(int64_t first, bool* has_children) {
  return HasRow(kHasChildrenFrom, first, has_children);
}

WinError HiveDb::HasRow(Query query, int64_t key, bool* has_row) {
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(query, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  sqlite3_bind_int64(s, 1, key);
  int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Failure(rc);
  *has_row = rc == SQLITE_ROW;
  return WinError::kSuccess;
}

WinError HiveDb::DeleteKeyRow(int64_t key) { return RunOnKey({kDeleteValues, kDeleteKey}, key); }

WinError HiveDb::DeleteSubtree(int64_t key) {
  return RunOnKey({kDeleteTreeValues, kDeleteTreeKeys}, key);
}

WinError HiveDb::RunOnKey(std::initializer_list<Query> queries, int64_t key) {
  for (Query query : queries) {
    sqlite3_stmt* s = nullptr;
    WinError e = Prepare(query, &s);
    if (!Succeeded(e)) return e;
    Reset reset(s);
    sqlite3_bind_int64(s, 1, key);
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) return Failure(rc);
  }
  return WinError::kSuccess;
}

WinError HiveDb::ReadValue(int64_t key, ZELStringView fold, ValueRead* read) {
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(kReadValue, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  FoldBytesInto(fold, &fold_bytes_);
  sqlite3_bind_int64(s, 1, key);
  BindBytes(s, 2, fold_bytes_);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return WinError::kFileNotFound;
  if (rc != SQLITE_ROW) return Failure(rc);
  read->type = static_cast<uint32_t>(sqlite3_column_int64(s, 0));
  read->size = static_cast<uint64_t>(sqlite3_column_bytes(s, 1));
  read->copied = false;
  if (read->dest && read->size <= read->capacity) {
    if (read->size > 0) {
      const void* data = sqlite3_column_blob(s, 1);
      if (!data) return Failure(SQLITE_NOMEM);
      std::memcpy(read->dest, data, read->size);
    }
    read->copied = true;
  }
  return WinError::kSuccess;
}

WinError HiveDb::WriteValue(int64_t key, ZELStringView name, ZELStringView fold, uint32_t type,
                            const uint8_t* data, uint32_t size, bool* key_found, bool key_exists) {
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(key_exists ? kWriteValueOfKnownKey : kWriteValue, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  EncodeLittleEndian(name, &name_bytes_);
  FoldBytesInto(fold, &fold_bytes_);
  sqlite3_bind_int64(s, 1, key);
  BindBytes(s, 2, name_bytes_);
  BindBytes(s, 3, fold_bytes_);
  sqlite3_bind_int64(s, 4, type);
  int rc = sqlite3_bind_blob64(s, 5, size ? data : kNoBytes, size, SQLITE_STATIC);
  if (rc != SQLITE_OK) return Failure(rc);
  rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) return Failure(rc);
  *key_found = sqlite3_changes(connection_) > 0;
  return WinError::kSuccess;
}

WinError HiveDb::RemoveValue(int64_t key, ZELStringView fold, bool* removed) {
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(kRemoveValue, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  FoldBytesInto(fold, &fold_bytes_);
  sqlite3_bind_int64(s, 1, key);
  BindBytes(s, 2, fold_bytes_);
  int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) return Failure(rc);
  *removed = sqlite3_changes(connection_) > 0;
  return WinError::kSuccess;
}

WinError HiveDb::ValueRow(sqlite3_stmt* s, int rc, ZELString* name, uint32_t* type,
                          std::vector<uint8_t>* data, std::string* fold_bytes) {
  if (rc == SQLITE_DONE) return WinError::kNoMoreItems;
  if (rc != SQLITE_ROW) return Failure(rc);
  const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(s, 2));
  int size = sqlite3_column_bytes(s, 2);
  if (!bytes && size > 0) return Failure(SQLITE_NOMEM);
  const void* fold = sqlite3_column_blob(s, 3);
  int fold_size = sqlite3_column_bytes(s, 3);
  if (!fold && fold_size > 0) return Failure(SQLITE_NOMEM);
  *name = DecodeLittleEndian(sqlite3_column_blob(s, 0), sqlite3_column_bytes(s, 0));
  *type = static_cast<uint32_t>(sqlite3_column_int64(s, 1));
  data->assign(bytes, bytes + size);
  fold_bytes->assign(static_cast<const char*>(fold ? fold : kNoBytes),
                     static_cast<size_t>(fold_size));
  return WinError::kSuccess;
}

WinError HiveDb::ValueAt(int64_t key, uint32_t index, ZELString* name, uint32_t* type,
                         std::vector<uint8_t>* data, std::string* fold_bytes) {
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(index == 0 ? kFirstValue : kValueAt, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  sqlite3_bind_int64(s, 1, key);
  if (index != 0) sqlite3_bind_int64(s, 2, index);
  return ValueRow(s, sqlite3_step(s), name, type, data, fold_bytes);
}

WinError HiveDb::ValueAfter(int64_t key, const std::string& after, ZELString* name, uint32_t* type,
                            std::vector<uint8_t>* data, std::string* fold_bytes) {
  sqlite3_stmt* s = nullptr;
  WinError e = Prepare(kValueAfter, &s);
  if (!Succeeded(e)) return e;
  Reset reset(s);
  sqlite3_bind_int64(s, 1, key);
  BindBytes(s, 2, after);
  return ValueRow(s, sqlite3_step(s), name, type, data, fold_bytes);
}

void HiveDb::EmptyLogOfMovedFile() {
  sqlite3_wal_checkpoint_v2(connection_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

WinError HiveDb::Execute(const std::string& sql) {
  NextSerial();  // it may begin or end a transaction
  return Failure(sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, nullptr));
}

}  // namespace dezodi::platform
