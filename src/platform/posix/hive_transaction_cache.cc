#include "platform/posix/hive_transaction_cache.h"

#include <cstring>

#include "platform/posix/hive_db.h"

namespace dezodi::platform {

bool HiveTransactionCache::Sync(const HiveDb& db) {
  // HiveDb never hands out serial 0, so 0 can stand for "no transaction", where nothing learnt may
  // be kept.
  const uint64_t serial = db.InTransaction() ? db.transaction_serial() : 0;
  if (serial != serial_) {
    Clear();
    serial_ = serial;
  }
  return serial_ != 0;
}

void HiveTransactionCache::ForgetPaths() {
  paths_.Clear();
  last_path_.start = 0;
}

void HiveTransactionCache::Clear() {
  children_.Clear();
  ForgetPaths();
  existing_.Clear();
  first_inserted_ = 0;
  for (Cursor& cursor : cursors_) cursor = Cursor();
}

bool HiveTransactionCache::FindChild(int64_t parent, ZELStringView fold, int64_t* child) const {
  return children_.Find(parent, fold, child);
}

void HiveTransactionCache::AddChild(int64_t parent, ZELStringView fold, int64_t child) {
  // A table that can take no more is no longer complete: drop it all.
  if (!children_.Set(parent, fold, child) ||
      (child != kAbsent && !existing_.Set(child, ZELStringView(), child)))
    Clear();
}

bool HiveTransactionCache::FindPath(int64_t start, ZELStringView path, int64_t* key) const {
  const LastPath& last = last_path_;
  if (last.start == start && last.text.size() == path.size() &&
      (path.empty() ||
       std::memcmp(last.text.data(), path.data(), path.size() * sizeof(ZELCHAR)) == 0)) {
    *key = last.key;
    return true;
  }
  if (!paths_.Find(start, path, key)) return false;
  last_path_.start = start;
  last_path_.key = *key;
  last_path_.text.assign(path.data(), path.size());
  return true;
}

void HiveTransactionCache::AddPath(int64_t start, ZELStringView path, int64_t key) {
  if (!paths_.Set(start, path, key)) Clear();
  // A path learnt again may lead elsewhere now.
  last_path_.start = 0;
}

// One bound replaces a list of ids: with 57 as the first inserted key, 57 and 60 give true and 56
// gives false.
bool HiveTransactionCache::InsertedSinceLastLoss(int64_t key) const {
  return first_inserted_ != 0 && key >= first_inserted_;
}

bool HiveTransactionCache::KnownToExist(int64_t key) const {
  int64_t found = kAbsent;
  return InsertedSinceLastLoss(key) || existing_.Find(key, ZELStringView(), &found);
}

void HiveTransactionCache::Listed(Listing listing, int64_t parent, uint32_t index,
                                  const std::string& fold_bytes) {
  Cursor* slot = nullptr;
  for (Cursor& cursor : cursors_)
    if (cursor.parent == parent && cursor.listing == listing) slot = &cursor;
  // Without a cursor for this listing and parent, the slots are overwritten in turn.
  if (!slot) {
    slot = &cursors_[next_cursor_];
    next_cursor_ = (next_cursor_ + 1) % cursors_.size();
  }
  slot->listing = listing;
  slot->parent = parent;
  slot->next = index + 1;
  slot->fold_bytes = fold_bytes;
}

// After Listed with index 4, asking for 5 gives the fold to continue behind, while 7 gives null.
// The pointer leads into the cursor, so it must be used before the cursors change.
const std::string* HiveTransactionCache::After(Listing listing, int64_t parent,
                                               uint32_t index) const {
  for (const Cursor& cursor : cursors_)
    if (cursor.parent == parent && cursor.listing == listing && cursor.next == index)
      return &cursor.fold_bytes;
  return nullptr;
}

void HiveTransactionCache::MoveCursors(int64_t parent, ZELStringView fold, int step) {
  bool listed = false;
  for (const Cursor& cursor : cursors_)
    listed = listed || (cursor.parent == parent && cursor.listing == Listing::kKeys);
  // Spares building the byte form when no key listing of this parent is under way.
  if (!listed) return;
  const std::string bytes = HiveDb::FoldBytes(ZELString(fold));
  // With "m" listed last and next at 5, inserting "c" makes next 6 and inserting "z" leaves 5.
  // Deleting "m" itself makes it 4; its fold still marks the place to continue from.
  for (Cursor& cursor : cursors_) {
    if (cursor.parent != parent || cursor.listing != Listing::kKeys) continue;
    // Only a key at or before the cursor's fold changes the positions after it.
    if (bytes <= cursor.fold_bytes) cursor.next += step;
  }
}

void HiveTransactionCache::KeyInserted(int64_t parent, ZELStringView fold, int64_t child,
                                       bool childless) {
  AddChild(parent, fold, child);
  if (first_inserted_ == 0 && childless) first_inserted_ = child;
  MoveCursors(parent, fold, +1);
}

void HiveTransactionCache::KeyDeleted(int64_t parent, ZELStringView fold, int64_t key) {
  children_.Erase(parent, fold);
  existing_.Erase(key, ZELStringView());
  ForgetPaths();
  first_inserted_ = 0;
  MoveCursors(parent, fold, -1);
  // Its own listings go too; a handle still open on it finds it deleted.
  for (Cursor& cursor : cursors_)
    if (cursor.parent == key) cursor = Cursor();
}

// The changed value's fold is not passed in, so positions cannot be shifted as for keys; the key's
// value cursors are dropped instead.
void HiveTransactionCache::ValuesChanged(int64_t key) {
  for (Cursor& cursor : cursors_)
    if (cursor.parent == key && cursor.listing == Listing::kValues) cursor = Cursor();
}

}  // namespace dezodi::platform
