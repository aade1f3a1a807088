// The plain hive operations (hive_keys.h) with a memory of one transaction
// around them: keys and paths once looked up (found or not) are not looked
// up again, nothing is looked for below a key this transaction made (it
// has only the children made after it), a key found or made is not looked
// for again before a value is written to it, and listing subkeys or values index
// after index continues from the last one listed, so a whole listing is
// linear. Within a transaction nobody else changes the hive, so what was
// learnt stays true as long as our own changes pass through here; the
// transaction's end, a new transaction, a failed statement and a deleted
// key drop what they concern (hive_transaction_cache.h).
#ifndef DEZODI_PLATFORM_POSIX_CACHED_HIVE_KEYS_H_
#define DEZODI_PLATFORM_POSIX_CACHED_HIVE_KEYS_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/posix/hive_keys.h"
#include "platform/posix/hive_transaction_cache.h"

namespace dezodi::platform {

class CachedHiveKeys : public HiveKeys {
 public:
  explicit CachedHiveKeys(std::unique_ptr<HiveKeys> target);
  ~CachedHiveKeys() override;

  Recalled Recall(HiveDb& db, int64_t start, const ZELString& path) override;
  void Learn(HiveDb& db, int64_t start, const ZELString& path, const Walked& walked) override;
  WinError FindChild(HiveDb& db, int64_t parent, ZELStringView fold, int64_t* child) override;
  WinError InsertKey(HiveDb& db, int64_t parent, ZELStringView name, ZELStringView fold,
                     int64_t* key) override;
  WinError KeyExists(HiveDb& db, int64_t key, bool* exists) override;
  WinError DeleteKey(HiveDb& db, int64_t parent, ZELStringView name, int64_t key) override;
  WinError DeleteSubtree(HiveDb& db, int64_t key) override;
  WinError WriteValue(HiveDb& db, int64_t key, ZELStringView name, ZELStringView fold,
                      uint32_t type, const uint8_t* data, uint32_t size, bool* key_found) override;
  WinError RemoveValue(HiveDb& db, int64_t key, ZELStringView fold, bool* removed) override;
  WinError ChildNameAt(HiveDb& db, int64_t parent, uint32_t index, ZELString* name,
                       std::string* fold_bytes) override;
  WinError ValueAt(HiveDb& db, int64_t key, uint32_t index, ZELString* name, uint32_t* type,
                   std::vector<uint8_t>* data, std::string* fold_bytes) override;

 private:
  // Remembers the key that the part of `path` before its last backslash
  // names, so that Recall finds it for the path's siblings.
  void AddParentPath(int64_t start, const ZELString& path, int64_t parent);

  std::unique_ptr<HiveKeys> target_;
  HiveTransactionCache cache_;
  ZELString fold_;  // scratch, kept for its room
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_CACHED_HIVE_KEYS_H_
