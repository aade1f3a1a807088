#include "platform/posix/hive_transaction_cache.h"

#include "platform/posix/hive_db.h"

namespace dezodi::platform {

bool HiveTransactionCache::Sync(const HiveDb& db) {
  const uint64_t serial = db.InTransaction() ? db.transaction_serial() : 0;
  if (serial != serial_) {
    Clear();
    serial_ = serial;
  }
  return serial_ != 0;
}

void HiveTransactionCache::Clear() {
  children_.clear();
  paths_.clear();
  for (Cursor& cursor : cursors_) cursor = Cursor();
}

// The parent's 64 bits as four code units before the fold: one string key
// for the standard hash.
ZELString HiveTransactionCache::LookupKey(int64_t parent, const ZELString& fold) {
  ZELString key(4, 0);
  const auto bits = static_cast<uint64_t>(parent);
  for (int i = 0; i < 4; ++i) key[i] = static_cast<ZELCHAR>(bits >> (16 * i));
  key += fold;
  return key;
}

bool HiveTransactionCache::FindChild(int64_t parent, const ZELString& fold, int64_t* child) const {
  auto it = children_.find(LookupKey(parent, fold));
  if (it == children_.end()) return false;
  *child = it->second;
  return true;
}

void HiveTransactionCache::AddChild(int64_t parent, const ZELString& fold, int64_t child) {
  children_[LookupKey(parent, fold)] = child;
}

bool HiveTransactionCache::FindPath(int64_t start, const ZELString& path, int64_t* key) const {
  auto it = paths_.find(LookupKey(start, path));
  if (it == paths_.end()) return false;
  *key = it->second;
  return true;
}

void HiveTransactionCache::AddPath(int64_t start, const ZELString& path, int64_t key) {
  paths_[LookupKey(start, path)] = key;
}

void HiveTransactionCache::Listed(Listing listing, int64_t parent, uint32_t index,
                                  const std::string& fold_bytes) {
  Cursor* slot = nullptr;
  for (Cursor& cursor : cursors_)
    if (cursor.parent == parent && cursor.listing == listing) slot = &cursor;
  if (!slot) {
    slot = &cursors_[next_cursor_];
    next_cursor_ = (next_cursor_ + 1) % cursors_.size();
  }
  slot->listing = listing;
  slot->parent = parent;
  slot->next = index + 1;
  slot->fold_bytes = fold_bytes;
}

const std::string* HiveTransactionCache::After(Listing listing, int64_t parent,
                                               uint32_t index) const {
  for (const Cursor& cursor : cursors_)
    if (cursor.parent == parent && cursor.listing == listing && cursor.next == index)
      return &cursor.fold_bytes;
  return nullptr;
}

void HiveTransactionCache::MoveCursors(int64_t parent, const ZELString& fold, int step) {
  const std::string bytes = HiveDb::FoldBytes(fold);
  for (Cursor& cursor : cursors_) {
    if (cursor.parent != parent || cursor.listing != Listing::kKeys) continue;
    // Only a key at or before the cursor's fold changes the positions after it.
    if (bytes <= cursor.fold_bytes) cursor.next += step;
  }
}

void HiveTransactionCache::KeyInserted(int64_t parent, const ZELString& fold, int64_t child) {
  AddChild(parent, fold, child);
  MoveCursors(parent, fold, +1);
}

void HiveTransactionCache::KeyDeleted(int64_t parent, const ZELString& fold, int64_t key) {
  children_.erase(LookupKey(parent, fold));
  paths_.clear();
  MoveCursors(parent, fold, -1);
  // Its own listings go too; a handle still open on it finds it deleted.
  for (Cursor& cursor : cursors_)
    if (cursor.parent == key) cursor = Cursor();
}

void HiveTransactionCache::ValuesChanged(int64_t key) {
  for (Cursor& cursor : cursors_)
    if (cursor.parent == key && cursor.listing == Listing::kValues) cursor = Cursor();
}

}  // namespace dezodi::platform
