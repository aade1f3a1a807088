#include "platform/posix/hive_name_table.h"

#include <cstdint>
#include <cstring>
#include <functional>

namespace dezodi::platform {

namespace {

constexpr size_t kFirstSlots = 64;
// Storage far larger than many transactions in a row needed is given back,
// so one huge call does not pin its table for the process, while a small
// transaction between two large ones does not make the next one regrow it.
constexpr size_t kKeptSlots = 4096;
constexpr uint32_t kIdleClearsBeforeRelease = 64;

}  // namespace

uint32_t HiveNameTable::Hash(int64_t from, ZELStringView text) {
  uint64_t h = std::hash<ZELStringView>()(text);
  h ^= static_cast<uint64_t>(from) * 0x9E3779B97F4A7C15ull;
  // Mixed so that the low bits, which pick the slot, depend on all of it.
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return static_cast<uint32_t>(h);
}

// Byte-wise: the code units' own comparison goes one unit at a time.
bool HiveNameTable::Same(const Slot& slot, uint32_t hash, int64_t from, ZELStringView text) const {
  if (slot.hash != hash) return false;
  const Entry& entry = entries_[slot.entry];
  // An empty text (a key's own entry) may have no storage at all.
  return entry.from == from && entry.text_size == text.size() &&
         (text.empty() || std::memcmp(texts_.data() + entry.text_at, text.data(),
                                      text.size() * sizeof(ZELCHAR)) == 0);
}

size_t HiveNameTable::Probe(uint32_t hash, int64_t from, ZELStringView text) const {
  const size_t mask = slots_.size() - 1;
  size_t at = Home(hash);
  while (InUse(slots_[at]) && !Same(slots_[at], hash, from, text)) at = (at + 1) & mask;
  return at;
}

bool HiveNameTable::Find(int64_t from, ZELStringView text, int64_t* key) const {
  if (live_ == 0) return false;
  const Slot& slot = slots_[Probe(Hash(from, text), from, text)];
  if (!InUse(slot)) return false;
  *key = entries_[slot.entry].key;
  return true;
}

bool HiveNameTable::Set(int64_t from, ZELStringView text, int64_t key) {
  // At most three quarters full, so every probe ends at a free slot.
  if (4 * (live_ + 1) > 3 * slots_.size()) Grow();
  const uint32_t hash = Hash(from, text);
  Slot& slot = slots_[Probe(hash, from, text)];
  if (InUse(slot)) {
    entries_[slot.entry].key = key;
    return true;
  }
  if (text.size() > UINT32_MAX - texts_.size() || entries_.size() >= UINT32_MAX) return false;
  entries_.push_back(
      Entry{from, key, static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(text.size())});
  slot = Slot{hash, generation_, static_cast<uint32_t>(entries_.size() - 1)};
  texts_.insert(texts_.end(), text.begin(), text.end());
  ++live_;
  if (live_ > peak_) peak_ = live_;
  return true;
}

void HiveNameTable::Erase(int64_t from, ZELStringView text) {
  if (live_ == 0) return;
  const size_t mask = slots_.size() - 1;
  size_t hole = Probe(Hash(from, text), from, text);
  if (!InUse(slots_[hole])) return;
  // Backward shift: entries after the hole whose home is not between the
  // hole and themselves move into it, so no probe chain is cut.
  for (size_t at = (hole + 1) & mask; InUse(slots_[at]); at = (at + 1) & mask) {
    const size_t home = Home(slots_[at].hash);
    const bool reaches_hole = ((at - home) & mask) >= ((at - hole) & mask);
    if (reaches_hole) {
      slots_[hole] = slots_[at];
      hole = at;
    }
  }
  slots_[hole].generation = generation_ - 1;
  --live_;
}

void HiveNameTable::Clear() {
  live_ = 0;
  idle_clears_ = slots_.size() > kKeptSlots && 16 * peak_ < slots_.size() ? idle_clears_ + 1 : 0;
  if (idle_clears_ >= kIdleClearsBeforeRelease) {
    slots_ = std::vector<Slot>();
    entries_ = std::vector<Entry>();
    texts_ = std::vector<ZELCHAR>();
    idle_clears_ = 0;
  }
  entries_.clear();
  texts_.clear();
  peak_ = 0;
  if (++generation_ == 0) {
    // After 2^32 transactions: the stamps start over on cleared slots.
    for (Slot& slot : slots_) slot.generation = 0;
    generation_ = 1;
  }
}

void HiveNameTable::Grow() {
  std::vector<Slot> old(slots_.size() < kFirstSlots / 2 ? kFirstSlots : 2 * slots_.size(),
                        Slot{0, generation_ - 1, 0});
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!InUse(slot)) continue;
    size_t at = Home(slot.hash);
    while (InUse(slots_[at])) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace dezodi::platform
