#include "platform/posix/hive_keys.h"

#include "platform/posix/hive_db.h"

namespace dezodi::platform {

HiveKeys::Recalled HiveKeys::Recall(HiveDb& db, int64_t start, const ZELString& path) {
  (void)db, (void)start, (void)path;
  return Recalled();
}

void HiveKeys::Learn(HiveDb& db, int64_t start, const ZELString& path, const Walked& walked) {
  (void)db, (void)start, (void)path, (void)walked;
}

WinError HiveKeys::FindChild(HiveDb& db, int64_t parent, ZELStringView fold, int64_t* child) {
  return db.FindChild(parent, fold, child);
}

WinError HiveKeys::InsertKey(HiveDb& db, int64_t parent, ZELStringView name, ZELStringView fold,
                             int64_t* key) {
  return db.InsertKey(parent, name, fold, key);
}

WinError HiveKeys::KeyExists(HiveDb& db, int64_t key, bool* exists) {
  return db.KeyExists(key, exists);
}

WinError HiveKeys::DeleteKey(HiveDb& db, int64_t parent, ZELStringView name, int64_t key) {
  (void)parent, (void)name;
  return db.DeleteKeyRow(key);
}

WinError HiveKeys::DeleteSubtree(HiveDb& db, int64_t key) { return db.DeleteSubtree(key); }

WinError HiveKeys::WriteValue(HiveDb& db, int64_t key, ZELStringView name, ZELStringView fold,
                              uint32_t type, const uint8_t* data, uint32_t size, bool* key_found) {
  return db.WriteValue(key, name, fold, type, data, size, key_found);
}

WinError HiveKeys::RemoveValue(HiveDb& db, int64_t key, ZELStringView fold, bool* removed) {
  return db.RemoveValue(key, fold, removed);
}

WinError HiveKeys::ChildNameAt(HiveDb& db, int64_t parent, uint32_t index, ZELString* name,
                               std::string* fold_bytes) {
  return db.ChildNameAt(parent, index, name, fold_bytes);
}

WinError HiveKeys::ValueAt(HiveDb& db, int64_t key, uint32_t index, ZELString* name, uint32_t* type,
                           std::vector<uint8_t>* data, std::string* fold_bytes) {
  return db.ValueAt(key, index, name, type, data, fold_bytes);
}

}  // namespace dezodi::platform
