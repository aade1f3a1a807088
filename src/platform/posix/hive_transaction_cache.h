// What a hive's registry operations learn within one transaction of it and
// may reuse until the transaction ends: key lookups (parent and folded
// name to key), which keys exist, and where the last enumerations of a few
// keys stopped.
// Within a transaction nobody else changes the hive, so these stay true as
// long as our own changes are told (a key inserted or deleted, values
// written); any transaction boundary of the hive drops them all.
#ifndef DEZODI_PLATFORM_POSIX_HIVE_TRANSACTION_CACHE_H_
#define DEZODI_PLATFORM_POSIX_HIVE_TRANSACTION_CACHE_H_

#include <array>
#include <cstdint>
#include <string>

#include "dezodi/dezodi.h"
#include "platform/posix/hive_name_table.h"
#include "platform/text.h"

namespace dezodi::platform {

class HiveDb;

class HiveTransactionCache {
 public:
  enum class Listing { kKeys, kValues };

  // Drops everything unless `db` is still in the transaction the cache was
  // filled in. False when no transaction is open: nothing may be kept then.
  bool Sync(const HiveDb& db);
  void Clear();

  // Key lookups by parent and folded name; a key looked for and not found
  // is kept as kAbsent (no key has id 0) until it is inserted.
  static constexpr int64_t kAbsent = 0;
  bool FindChild(int64_t parent, ZELStringView fold, int64_t* child) const;
  void AddChild(int64_t parent, ZELStringView fold, int64_t child);
  // Whole paths from a key as they were spelt, so that a path asked for
  // again is not even split.
  bool FindPath(int64_t start, ZELStringView path, int64_t* key) const;
  void AddPath(int64_t start, ZELStringView path, int64_t key);
  // Whether `key` was inserted in this transaction after the cache last
  // lost track and after the last deletion: it then exists, and every
  // child it has was inserted (and told) since, so a child the cache does
  // not know does not exist.
  bool InsertedSinceLastLoss(int64_t key) const;
  // Whether `key` is known to exist now: found or inserted in this
  // transaction and not deleted since.
  bool KnownToExist(int64_t key) const;

  // An enumeration of `parent`'s keys or values is a walk in the order of
  // the stored folds. After the item at `index` with fold `fold_bytes` was
  // listed, the item at index + 1 is the first one after that fold.
  void Listed(Listing listing, int64_t parent, uint32_t index, const std::string& fold_bytes);
  // The fold to list after for `index`, when a cursor stands right before it.
  const std::string* After(Listing listing, int64_t parent, uint32_t index) const;

  // Our own changes. A key inserted or deleted below `parent` moves the
  // positions after its fold; a deleted key takes its lookups (and every
  // path, which might lead through it) with it.
  // `childless`: no key of the hive names `child` or a later id as its
  // parent, so from `child` on every key inserted is known to exist and to
  // have only the children the cache is told of. Needed once after the
  // cache lost track (TracksInserts false).
  void KeyInserted(int64_t parent, ZELStringView fold, int64_t child, bool childless);
  bool TracksInserts() const { return first_inserted_ != 0; }
  void KeyDeleted(int64_t parent, ZELStringView fold, int64_t key);
  // Values of `key` written or deleted: its value listing starts over.
  void ValuesChanged(int64_t key);

 private:
  struct Cursor {
    Listing listing = Listing::kKeys;
    int64_t parent = 0;  // 0: unused (no key has id 0)
    uint32_t next = 0;   // the index the item after `fold_bytes` has
    std::string fold_bytes;
  };
  void MoveCursors(int64_t parent, ZELStringView fold, int step);

  uint64_t serial_ = 0;
  HiveNameTable children_;
  HiveNameTable paths_;
  // The path found last, compared before hashing: a generation asks for
  // the same parent once per function, in a row on each hive.
  struct LastPath {
    int64_t start = 0;  // 0: none
    int64_t key = 0;
    ZELString text;
  };
  mutable LastPath last_path_;
  void ForgetPaths();
  // Keys found in this transaction, by id (with an empty text).
  HiveNameTable existing_;
  // Key ids only grow, and within a write transaction only we insert: the
  // first key inserted since the cache last lost track or a key was deleted
  // (0: none), and with it every key with a larger id, exists and has only
  // children the cache knows.
  int64_t first_inserted_ = 0;
  std::array<Cursor, 4> cursors_;
  size_t next_cursor_ = 0;  // the slot a new cursor takes
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_HIVE_TRANSACTION_CACHE_H_
