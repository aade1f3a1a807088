/*
 * Slots are handed out first from a list of returned ones, newest first, and otherwise by stepping
 * through the chunks in order. When the last live slot comes back, the list is dropped and
 * stepping starts over at the first chunk. One mutex guards this state: the public calls take it,
 * and the private helpers rely on their caller holding it.
 */
#include "registry/command_object_pool.h"

#include <algorithm>
#include <cassert>
#include <new>

// Under AddressSanitizer a slot is poisoned while nobody owns it, so that a
// use after delete (or a second delete, which reads the destroyed record's
// vtable) is still reported although the memory stays with the pool.
#if defined(__SANITIZE_ADDRESS__)
#define DEZODI_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DEZODI_POOL_POISONS 1
#endif
#endif

#if defined(DEZODI_POOL_POISONS)
#include <sanitizer/asan_interface.h>
#define DEZODI_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define DEZODI_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define DEZODI_POISON(address, size) ((void)(address), (void)(size))
#define DEZODI_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace dezodi {
namespace {

// Rounds up to a multiple of `align`, which must not be 0: 12 with align 8 gives 19 / 8 * 8 = 16.
size_t RoundUp(size_t value, size_t align) { return (value + align - 1) / align * align; }

}  // namespace

// A returned slot stores the free-list link in its own bytes, so size and alignment are raised to
// at least those of FreeSlot. A chunk count of 0 becomes 1, or stepping would run past an empty
// chunk.
CommandObjectPool::CommandObjectPool(const Shape& shape)
    : slot_size_(RoundUp(std::max(shape.slot_size, sizeof(FreeSlot)),
                         std::max(shape.slot_align, alignof(FreeSlot)))),
      slots_offset_(RoundUp(sizeof(Chunk), std::max(shape.slot_align, alignof(FreeSlot)))),
      slots_per_chunk_(std::max<size_t>(shape.slots_per_chunk, 1)),
      reserve_chunks_(shape.reserve_chunks) {
  assert(shape.slot_align <= alignof(std::max_align_t));
}

CommandObjectPool::~CommandObjectPool() {
  // No lock is taken here: no other thread may still be using the pool.
  assert(live_ == 0);
  FreeChunksAfter(0);
}

unsigned char* CommandObjectPool::SlotsOf(Chunk* chunk) const {
  return reinterpret_cast<unsigned char*>(chunk) + slots_offset_;
}

void* CommandObjectPool::Allocate() {
  std::lock_guard<std::mutex> lock(mutex_);
  void* slot;
  if (free_ != nullptr) {
    slot = free_;
    // Must come before the next line, which reads the link stored inside the slot.
    DEZODI_UNPOISON(slot, slot_size_);
    free_ = free_->next;
  } else {
    if (current_ == nullptr || used_in_current_ == slots_per_chunk_) {
      // If this throws, no member has changed yet, so the pool stays usable.
      current_ = NextChunk();
      used_in_current_ = 0;
    }
    slot = SlotsOf(current_) + used_in_current_ * slot_size_;
    ++used_in_current_;
    DEZODI_UNPOISON(slot, slot_size_);
  }
  ++live_;
  return slot;
}

// The chunk after the current one: a kept one, else a new one at the end.
CommandObjectPool::Chunk* CommandObjectPool::NextChunk() {
  // A kept chunk is still fully poisoned, since its slots were all given back or never handed out.
  Chunk* next = current_ == nullptr ? first_ : current_->next;
  if (next != nullptr) return next;
  const size_t bytes = slots_offset_ + slots_per_chunk_ * slot_size_;
  next = static_cast<Chunk*>(::operator new(bytes));
  next->next = nullptr;
  DEZODI_POISON(SlotsOf(next), slots_per_chunk_ * slot_size_);
  if (current_ == nullptr) {
    first_ = next;
  } else {
    current_->next = next;
  }
  ++chunks_;
  return next;
}

void CommandObjectPool::Deallocate(void* slot) noexcept {
  if (slot == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // The link is written before the slot is poisoned; the other order would make this write itself
  // a reported error.
  free_ = new (slot) FreeSlot{free_};
  DEZODI_POISON(slot, slot_size_);
  if (--live_ == 0) Restart();
}

void CommandObjectPool::Restart() noexcept {
  FreeChunksAfter(closed_ ? 0 : reserve_chunks_);
  // The list must go too: its links may lead into chunks just freed, and kept slots will be
  // reached again by stepping.
  free_ = nullptr;
  current_ = nullptr;
  used_in_current_ = 0;
}

void CommandObjectPool::FreeChunksAfter(size_t keep) noexcept {
  Chunk** link = &first_;
  // `link` ends at the pointer that leads to the first chunk to free, so clearing it cuts the
  // chain even when `keep` is 0. With three chunks and `keep` 1, it is the first chunk's `next`,
  // and `chunks_` drops from 3 to 1.
  for (size_t k = 0; k < keep && *link != nullptr; ++k) link = &(*link)->next;
  Chunk* chunk = *link;
  *link = nullptr;
  while (chunk != nullptr) {
    Chunk* next = chunk->next;
    // The heap gets its memory back as it gave it.
    DEZODI_UNPOISON(SlotsOf(chunk), slots_per_chunk_ * slot_size_);
    ::operator delete(chunk);
    --chunks_;
    chunk = next;
  }
}

void CommandObjectPool::Close() noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  // With slots still out only the flag is set, and the Deallocate that brings `live_` to 0 frees
  // the chunks.
  if (live_ == 0) Restart();
}

CommandObjectPool::Usage CommandObjectPool::usage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Usage{live_, chunks_};
}

}  // namespace dezodi
