#include "platform/posix/cached_hive_keys.h"

#include <utility>

#include "platform/common/key_names.h"
#include "platform/posix/hive_db.h"

namespace dezodi::platform {
namespace {

using Listing = HiveTransactionCache::Listing;

// Where the path ends in a name after a backslash: then what comes before
// the last backslash spells the parent.
size_t ParentEnd(const ZELString& path) {
  const size_t slash = path.rfind(ZELCHAR('\\'));
  if (slash == ZELString::npos || slash == 0 || slash + 1 == path.size()) return ZELString::npos;
  return slash;
}

}  // namespace

CachedHiveKeys::CachedHiveKeys(std::unique_ptr<HiveKeys> target) : target_(std::move(target)) {}

CachedHiveKeys::~CachedHiveKeys() = default;

HiveKeys::Recalled CachedHiveKeys::Recall(HiveDb& db, int64_t start, const ZELString& path) {
  Recalled recalled;
  if (!cache_.Sync(db)) return recalled;
  // A known parent leaves one name to look up (it existed in this
  // transaction, so the key asked for is missing at most).
  const size_t slash = ParentEnd(path);
  // A last name too long is left to the split, which refuses it.
  if (slash != ZELString::npos && path.size() - slash - 1 <= kMaxKeyNameChars) {
    const ZELStringView whole(path);
    if (cache_.FindPath(start, whole.substr(0, slash), &recalled.key)) {
      recalled.kind = Recalled::kParent;
      recalled.last = whole.substr(slash + 1);
      return recalled;
    }
  }
  // A path looked up before in this transaction is neither split nor walked.
  if (!path.empty() && cache_.FindPath(start, path, &recalled.key)) recalled.kind = Recalled::kKey;
  return recalled;
}

void CachedHiveKeys::Learn(HiveDb& db, int64_t start, const ZELString& path, const Walked& walked) {
  if (walked.parts == 0 || walked.found + 1 < walked.parts) return;
  // Siblings are asked for next: a generation opens or creates every
  // function's key below one scheme key.
  const bool complete = walked.found == walked.parts;
  if (!cache_.Sync(db)) return;
  AddParentPath(start, path, complete ? walked.parent : walked.key);
  if (complete) cache_.AddPath(start, path, walked.key);
}

void CachedHiveKeys::AddParentPath(int64_t start, const ZELString& path, int64_t parent) {
  const size_t slash = ParentEnd(path);
  if (slash == ZELString::npos) return;
  cache_.AddPath(start, ZELStringView(path).substr(0, slash), parent);
}

WinError CachedHiveKeys::FindChild(HiveDb& db, int64_t parent, ZELStringView fold, int64_t* child) {
  const bool cached = cache_.Sync(db);
  if (cached) {
    if (cache_.FindChild(parent, fold, child))
      return *child == HiveTransactionCache::kAbsent ? WinError::kFileNotFound : WinError::kSuccess;
    // Below a key inserted in this transaction nothing the cache does not
    // know exists.
    if (cache_.InsertedSinceLastLoss(parent)) return WinError::kFileNotFound;
  }
  WinError e = target_->FindChild(db, parent, fold, child);
  if (e != WinError::kFileNotFound && !Succeeded(e)) {
    cache_.Clear();
    return e;
  }
  // Misses too: a generation looks for a key, then creates it.
  if (cached) cache_.AddChild(parent, fold, Succeeded(e) ? *child : HiveTransactionCache::kAbsent);
  return e;
}

WinError CachedHiveKeys::InsertKey(HiveDb& db, int64_t parent, ZELStringView name,
                                   ZELStringView fold, int64_t* key) {
  const bool cached = cache_.Sync(db);
  WinError e = target_->InsertKey(db, parent, name, fold, key);
  // Ids only grow, so a new key has no children, unless the file holds rows
  // naming a parent not made yet (a file we did not write).
  bool claimed = false;
  if (Succeeded(e) && cached && !cache_.TracksInserts()) e = db.HasChildrenFrom(*key, &claimed);
  if (Succeeded(e) && cached) cache_.KeyInserted(parent, fold, *key, !claimed);
  if (!Succeeded(e)) cache_.Clear();
  return e;
}

WinError CachedHiveKeys::KeyExists(HiveDb& db, int64_t key, bool* exists) {
  if (cache_.Sync(db) && cache_.KnownToExist(key)) {
    *exists = true;
    return WinError::kSuccess;
  }
  return target_->KeyExists(db, key, exists);
}

WinError CachedHiveKeys::DeleteKey(HiveDb& db, int64_t parent, ZELStringView name, int64_t key) {
  WinError e = target_->DeleteKey(db, parent, name, key);
  // Without the name (the handle's own key) the parent's lookups cannot be
  // mended: everything goes.
  if (Succeeded(e) && !name.empty() && cache_.Sync(db)) {
    FoldNameInto(name, &fold_);
    cache_.KeyDeleted(parent, fold_, key);
  } else {
    cache_.Clear();
  }
  return e;
}

WinError CachedHiveKeys::DeleteSubtree(HiveDb& db, int64_t key) {
  WinError e = target_->DeleteSubtree(db, key);
  // A whole tree is gone: nothing learnt in this transaction is kept.
  cache_.Clear();
  return e;
}

WinError CachedHiveKeys::WriteValue(HiveDb& db, int64_t key, ZELStringView name, ZELStringView fold,
                                    uint32_t type, const uint8_t* data, uint32_t size,
                                    bool* key_found) {
  cache_.ValuesChanged(key);
  // A key found or made in this transaction exists: the write need not
  // look first.
  if (cache_.Sync(db) && cache_.KnownToExist(key))
    return db.WriteValue(key, name, fold, type, data, size, key_found, /*key_exists=*/true);
  return target_->WriteValue(db, key, name, fold, type, data, size, key_found);
}

WinError CachedHiveKeys::RemoveValue(HiveDb& db, int64_t key, ZELStringView fold, bool* removed) {
  cache_.ValuesChanged(key);
  return target_->RemoveValue(db, key, fold, removed);
}

WinError CachedHiveKeys::ChildNameAt(HiveDb& db, int64_t parent, uint32_t index, ZELString* name,
                                     std::string* fold_bytes) {
  const bool cached = cache_.Sync(db);
  const std::string* after = cached ? cache_.After(Listing::kKeys, parent, index) : nullptr;
  WinError e = after ? db.ChildNameAfter(parent, *after, name, fold_bytes)
                     : target_->ChildNameAt(db, parent, index, name, fold_bytes);
  if (Succeeded(e) && cached) cache_.Listed(Listing::kKeys, parent, index, *fold_bytes);
  return e;
}

WinError CachedHiveKeys::ValueAt(HiveDb& db, int64_t key, uint32_t index, ZELString* name,
                                 uint32_t* type, std::vector<uint8_t>* data,
                                 std::string* fold_bytes) {
  const bool cached = cache_.Sync(db);
  const std::string* after = cached ? cache_.After(Listing::kValues, key, index) : nullptr;
  WinError e = after ? db.ValueAfter(key, *after, name, type, data, fold_bytes)
                     : target_->ValueAt(db, key, index, name, type, data, fold_bytes);
  if (Succeeded(e) && cached) cache_.Listed(Listing::kValues, key, index, *fold_bytes);
  return e;
}

}  // namespace dezodi::platform
