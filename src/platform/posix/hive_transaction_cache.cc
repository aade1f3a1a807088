#include "platform/posix/hive_transaction_cache.h"

#include <cstring>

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
  children_.Clear();
  paths_.Clear();
  first_inserted_ = 0;
  for (Cursor& cursor : cursors_) cursor = Cursor();
}

size_t HiveTransactionCache::NameTable::Hash(int64_t from, ZELStringView text) {
  const size_t h = std::hash<ZELStringView>()(text);
  return h ^ (static_cast<size_t>(from) * 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

// Byte-wise: the code units' own comparison goes one unit at a time.
bool HiveTransactionCache::NameTable::Same(const Entry& entry, int64_t from, ZELStringView text) {
  return entry.from == from && entry.text.size() == text.size() &&
         std::memcmp(entry.text.data(), text.data(), text.size() * sizeof(ZELCHAR)) == 0;
}

bool HiveTransactionCache::NameTable::Find(int64_t from, ZELStringView text, int64_t* key) const {
  auto range = entries_.equal_range(Hash(from, text));
  for (auto it = range.first; it != range.second; ++it) {
    if (Same(it->second, from, text)) {
      *key = it->second.key;
      return true;
    }
  }
  return false;
}

void HiveTransactionCache::NameTable::Set(int64_t from, ZELStringView text, int64_t key) {
  const size_t hash = Hash(from, text);
  auto range = entries_.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (Same(it->second, from, text)) {
      it->second.key = key;
      return;
    }
  }
  entries_.emplace(hash, Entry{from, ZELString(text), key});
}

void HiveTransactionCache::NameTable::Erase(int64_t from, ZELStringView text) {
  auto range = entries_.equal_range(Hash(from, text));
  for (auto it = range.first; it != range.second; ++it) {
    if (Same(it->second, from, text)) {
      entries_.erase(it);
      return;
    }
  }
}

bool HiveTransactionCache::FindChild(int64_t parent, ZELStringView fold, int64_t* child) const {
  return children_.Find(parent, fold, child);
}

void HiveTransactionCache::AddChild(int64_t parent, ZELStringView fold, int64_t child) {
  children_.Set(parent, fold, child);
}

bool HiveTransactionCache::FindPath(int64_t start, ZELStringView path, int64_t* key) const {
  return paths_.Find(start, path, key);
}

void HiveTransactionCache::AddPath(int64_t start, ZELStringView path, int64_t key) {
  paths_.Set(start, path, key);
}

bool HiveTransactionCache::InsertedSinceLastLoss(int64_t key) const {
  return first_inserted_ != 0 && key >= first_inserted_;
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

void HiveTransactionCache::MoveCursors(int64_t parent, ZELStringView fold, int step) {
  bool listed = false;
  for (const Cursor& cursor : cursors_)
    listed = listed || (cursor.parent == parent && cursor.listing == Listing::kKeys);
  if (!listed) return;
  const std::string bytes = HiveDb::FoldBytes(ZELString(fold));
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
  paths_.Clear();
  first_inserted_ = 0;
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
