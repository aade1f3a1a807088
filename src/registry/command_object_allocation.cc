// Where command records' memory comes from: the record pool
// (command_object_pool.h) behind the class's own operator new and delete.
// Against one heap block per record it saves a fifth of the instructions of
// reading a stored list and a tenth of the cache misses of a large
// generation.
#include <new>

#include "registry/command_object.h"
#include "registry/command_object_pool.h"

namespace dezodi {
namespace {

// 1,024 records (48 KB on 64-bit systems) per chunk: a 256-function list in
// one, and small enough to stay in the heap proper rather than being mapped
// and unmapped. One chunk is kept for the next list.
constexpr CommandObjectPool::Shape kRecordShape = {sizeof(CZELCommandObject),
                                                   alignof(CZELCommandObject), 1024, 1};

// Never destroyed: records may still be deleted by the destructors of other
// statics when the library is unloaded.
CommandObjectPool& RecordPool() {
  alignas(CommandObjectPool) static unsigned char storage[sizeof(CommandObjectPool)];
  static CommandObjectPool* const pool = new (storage) CommandObjectPool(kRecordShape);
  return *pool;
}

// At unload the chunks go back to the heap, as soon as the last record is
// gone, instead of staying with a library that is not there any more.
struct ClosePoolAtUnload {
  ~ClosePoolAtUnload() { RecordPool().Close(); }
} close_pool_at_unload;

}  // namespace

const CommandObjectPool& CommandRecordPool() { return RecordPool(); }

void* CZELCommandObject::operator new(std::size_t size) {
  if (size != sizeof(CZELCommandObject)) return ::operator new(size);
  return RecordPool().Allocate();
}

void CZELCommandObject::operator delete(void* record, std::size_t size) noexcept {
  if (size != sizeof(CZELCommandObject)) {
    ::operator delete(record);
    return;
  }
  RecordPool().Deallocate(record);
}

}  // namespace dezodi
