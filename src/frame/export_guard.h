// What every export does around its body: one atomic registry scope, and no
// exception out of the library except an exhausted heap.
#ifndef DEZODI_FRAME_EXPORT_GUARD_H_
#define DEZODI_FRAME_EXPORT_GUARD_H_

#include <cstdint>
#include <new>

#include "frame/library_state.h"

namespace dezodi {

class AtomicScope {
 public:
  explicit AtomicScope(platform::Registry& registry) : registry_(registry) {
    registry_.BeginAtomicScope();
  }
  ~AtomicScope() { registry_.EndAtomicScope(); }
  AtomicScope(const AtomicScope&) = delete;
  AtomicScope& operator=(const AtomicScope&) = delete;

 private:
  platform::Registry& registry_;
};

template <typename Body>
int32_t GuardExport(int32_t failure_value, Body&& body) {
  try {
    AtomicScope scope(State().platform().registry());
    return body();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return failure_value;
  }
}

}  // namespace dezodi

#endif  // DEZODI_FRAME_EXPORT_GUARD_H_
