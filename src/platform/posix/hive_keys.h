// The key and value operations of one hive that the registry's operations
// are made of, in the hive's key ids and folded names. This plain form asks
// the hive every time, so a registry over it does exactly what its
// operations say and nothing more. CachedHiveKeys (cached_hive_keys.h)
// wraps one and answers from what it learnt within the transaction; a
// registry gives the same answers over either.
#ifndef DEZODI_PLATFORM_POSIX_HIVE_KEYS_H_
#define DEZODI_PLATFORM_POSIX_HIVE_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "platform/text.h"
#include "platform/win_error.h"

namespace dezodi::platform {

class HiveDb;

class HiveKeys {
 public:
  virtual ~HiveKeys() = default;

  // Where a lookup of `path` from key `start` may begin without splitting
  // it and asking the hive for each of its keys: nowhere (kNothing), at the
  // key it names (kKey), or at the key its part before the last backslash
  // names, with `last` (a view into `path`) left to look up (kParent).
  struct Recalled {
    enum Kind { kNothing, kKey, kParent };
    Kind kind = kNothing;
    int64_t key = 0;
    ZELStringView last;
  };
  virtual Recalled Recall(HiveDb& db, int64_t start, const ZELString& path);
  // A lookup of `path` (split in `parts` names) from `start` found its
  // first `found` keys, the last of them `key` whose parent is `parent`.
  struct Walked {
    size_t parts;
    size_t found;
    int64_t key;
    int64_t parent;
  };
  virtual void Learn(HiveDb& db, int64_t start, const ZELString& path, const Walked& walked);

  // kFileNotFound when `parent` has no child of that folded name.
  virtual WinError FindChild(HiveDb& db, int64_t parent, ZELStringView fold, int64_t* child);
  virtual WinError InsertKey(HiveDb& db, int64_t parent, ZELStringView name, ZELStringView fold,
                             int64_t* key);
  virtual WinError KeyExists(HiveDb& db, int64_t key, bool* exists);
  // Deletes `key`, the child of `parent` named `name` ("" when the name is
  // not known), which the caller found childless.
  virtual WinError DeleteKey(HiveDb& db, int64_t parent, ZELStringView name, int64_t key);
  virtual WinError DeleteSubtree(HiveDb& db, int64_t key);
  virtual WinError WriteValue(HiveDb& db, int64_t key, ZELStringView name, ZELStringView fold,
                              uint32_t type, const uint8_t* data, uint32_t size, bool* key_found);
  virtual WinError RemoveValue(HiveDb& db, int64_t key, ZELStringView fold, bool* removed);
  // The child or value at `index` in the order of the stored folds.
  virtual WinError ChildNameAt(HiveDb& db, int64_t parent, uint32_t index, ZELString* name,
                               std::string* fold_bytes);
  virtual WinError ValueAt(HiveDb& db, int64_t key, uint32_t index, ZELString* name, uint32_t* type,
                           std::vector<uint8_t>* data, std::string* fold_bytes);
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_HIVE_KEYS_H_
