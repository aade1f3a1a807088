// What every export does around its body: one call scope (atomic registry
// writes, one look at each data file), and no exception out of the library
// except an exhausted heap.
#ifndef DEZODI_FRAME_EXPORT_GUARD_H_
#define DEZODI_FRAME_EXPORT_GUARD_H_

#include <cstdint>
#include <new>

#include "datafiles/call_memo.h"
#include "frame/library_state.h"

namespace dezodi {

// One export call: its registry writes commit together, it reads each data
// file as that file was at the call's first read of it, and it looks up the
// file locations and the scheme's identity once.
class ExportCallScope {
 public:
  explicit ExportCallScope(platform::Platform& platform) : platform_(platform) {
    platform_.registry().BeginAtomicScope();
    platform_.profile().BeginCallScope();
    CallMemo::BeginCall();
  }
  ~ExportCallScope() {
    CallMemo::EndCall();
    platform_.profile().EndCallScope();
    platform_.registry().EndAtomicScope();
  }
  ExportCallScope(const ExportCallScope&) = delete;
  ExportCallScope& operator=(const ExportCallScope&) = delete;

 private:
  platform::Platform& platform_;
};

template <typename Body>
int32_t GuardExport(int32_t failure_value, Body&& body) {
  try {
    ExportCallScope scope(State().platform());
    return body();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return failure_value;
  }
}

}  // namespace dezodi

#endif  // DEZODI_FRAME_EXPORT_GUARD_H_
