// Key ids by (a key id, a text): a key's child by folded name, or a path
// below a start key as it was spelt. Looked up from a view without building
// a string, and filled and dropped in every transaction: the slots and the
// texts keep their storage across Clear, so a table that has grown costs no
// allocation (and no walk over freed nodes) in the next transaction.
#ifndef DEZODI_PLATFORM_POSIX_HIVE_NAME_TABLE_H_
#define DEZODI_PLATFORM_POSIX_HIVE_NAME_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dezodi/dezodi.h"
#include "platform/text.h"

namespace dezodi::platform {

class HiveNameTable {
 public:
  bool Find(int64_t from, ZELStringView text, int64_t* key) const;
  // Adds the entry, or changes the key of the one already there. False,
  // with nothing changed, when the texts would outgrow what a slot can
  // address: the caller must then stop trusting the table (Clear it).
  bool Set(int64_t from, ZELStringView text, int64_t key);
  void Erase(int64_t from, ZELStringView text);
  void Clear();
  size_t size() const { return live_; }

 private:
  // Open addressing with linear probing; a slot is in use only when it
  // carries the current generation, so Clear need not touch the slots.
  // 12 bytes: the table of a generation's few thousand keys stays within a
  // core's cache; what the entries hold lies apart, in the order they were
  // added, which is the order a generation asks for them again.
  struct Slot {
    uint32_t hash;
    uint32_t generation;
    uint32_t entry;  // into entries_
  };
  struct Entry {
    int64_t from;
    int64_t key;
    uint32_t text_at;  // into texts_
    uint32_t text_size;
  };
  static uint32_t Hash(int64_t from, ZELStringView text);
  bool InUse(const Slot& slot) const { return slot.generation == generation_; }
  bool Same(const Slot& slot, uint32_t hash, int64_t from, ZELStringView text) const;
  size_t Home(uint32_t hash) const { return hash & (slots_.size() - 1); }
  // The slot holding the entry, or the free slot where it would go.
  size_t Probe(uint32_t hash, int64_t from, ZELStringView text) const;
  void Grow();

  std::vector<Slot> slots_;     // empty, or a power of two in size
  std::vector<Entry> entries_;  // erased ones stay until Clear
  std::vector<ZELCHAR> texts_;
  uint32_t generation_ = 1;
  size_t live_ = 0;
  size_t peak_ = 0;           // the most entries since the last Clear
  uint32_t idle_clears_ = 0;  // Clears in a row that found the storage far too large
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_HIVE_NAME_TABLE_H_
