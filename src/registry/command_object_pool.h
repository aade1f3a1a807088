// Fixed-size slots for command records, taken from contiguous chunks: the
// records of one list lie one after another instead of scattered over the
// heap, and a whole list costs a few chunk allocations instead of one heap
// block per record.
#ifndef DEZODI_REGISTRY_COMMAND_OBJECT_POOL_H_
#define DEZODI_REGISTRY_COMMAND_OBJECT_POOL_H_

#include <cstddef>
#include <mutex>

namespace dezodi {

class CommandObjectPool {
 public:
  struct Shape {
    size_t slot_size;
    size_t slot_align;  // a power of two, at most alignof(std::max_align_t)
    size_t slots_per_chunk;
    // Chunks kept when the last slot is given back; the rest go back to the
    // heap.
    size_t reserve_chunks;
  };
  struct Usage {
    size_t live_slots;
    size_t chunks;
  };

  explicit CommandObjectPool(const Shape& shape);
  // Every slot must have been given back.
  ~CommandObjectPool();
  CommandObjectPool(const CommandObjectPool&) = delete;
  CommandObjectPool& operator=(const CommandObjectPool&) = delete;

  // Throws std::bad_alloc when no chunk can be had.
  void* Allocate();
  void Deallocate(void* slot) noexcept;
  // For a pool outliving its users: from now on no reserve is kept, so the
  // last slot given back frees every chunk.
  void Close() noexcept;

  Usage usage() const;

 private:
  struct Chunk {
    Chunk* next;
  };
  struct FreeSlot {
    FreeSlot* next;
  };

  unsigned char* SlotsOf(Chunk* chunk) const;
  Chunk* NextChunk();
  // With no slot in use: the chunks beyond the reserve are freed and the
  // rest is handed out again from its start, in address order.
  void Restart() noexcept;
  void FreeChunksAfter(size_t keep) noexcept;

  const size_t slot_size_;
  const size_t slots_offset_;
  const size_t slots_per_chunk_;
  const size_t reserve_chunks_;

  mutable std::mutex mutex_;
  Chunk* first_ = nullptr;
  Chunk* current_ = nullptr;  // null: none handed out from yet
  size_t used_in_current_ = 0;
  FreeSlot* free_ = nullptr;
  size_t live_ = 0;
  size_t chunks_ = 0;
  bool closed_ = false;
};

}  // namespace dezodi

#endif  // DEZODI_REGISTRY_COMMAND_OBJECT_POOL_H_
