// What every export does around its body: one call context (atomic registry
// writes, one look at each data file, one lookup of the files' places and
// the scheme's identity), run again as the context asks, the call's answer
// its commit's, and no exception out of the library except an exhausted
// heap.
#ifndef DEZODI_FRAME_EXPORT_GUARD_H_
#define DEZODI_FRAME_EXPORT_GUARD_H_

#include <cstdint>
#include <utility>

#include "frame/call_context.h"
#include "frame/library_state.h"

namespace dezodi {

template <typename Body>
int32_t GuardExport(int32_t failure_value, Body&& body) {
  return RunInCall<int32_t>(State().platform(), failure_value, std::forward<Body>(body));
}

}  // namespace dezodi

#endif  // DEZODI_FRAME_EXPORT_GUARD_H_
