// One command record inside the library, and the list that owns them: made
// by the command layer, stored and read back by the registry layer.
#ifndef DEZODI_REGISTRY_COMMAND_OBJECT_H_
#define DEZODI_REGISTRY_COMMAND_OBJECT_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "dezodi/dezodi.h"

namespace dezodi {

// A record with a virtual destructor; every field starts at 0. Records are
// made by the ten thousand per list: they come from a pool of contiguous
// slots (command_object_allocation.cc), a derived class of another size
// from the heap.
class CZELCommandObject : public tag_ZELCOMMAND {
 public:
  CZELCommandObject() : tag_ZELCOMMAND{} {}
  virtual ~CZELCommandObject() = default;

  static void* operator new(std::size_t size);
  static void operator delete(void* record, std::size_t size) noexcept;
};

class CommandObjectPool;
// The pool the records come from; for inspection.
const CommandObjectPool& CommandRecordPool();

// The command manager's list: ordered, owning.
using CommandList = std::vector<std::unique_ptr<CZELCommandObject>>;

inline constexpr uint32_t kCommandRecordSize = 36;

}  // namespace dezodi

#endif  // DEZODI_REGISTRY_COMMAND_OBJECT_H_
