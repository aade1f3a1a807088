// What every export does around its body: one call scope (atomic registry
// writes, one look at each data file), the call's answer its commit's, and
// no exception out of the library except an exhausted heap.
#ifndef DEZODI_FRAME_EXPORT_GUARD_H_
#define DEZODI_FRAME_EXPORT_GUARD_H_

#include <cstdint>
#include <new>

#include "datafiles/call_memo.h"
#include "frame/library_state.h"

namespace dezodi {

// One run of an export's body: its registry writes commit together, it
// reads each data file as that file was at the run's first read of it, and
// it looks up the file locations and the scheme's identity once. A scope
// left without End (an exception) stores nothing.
class ExportCallScope {
 public:
  explicit ExportCallScope(platform::Platform& platform) : platform_(platform) {
    platform_.registry().BeginAtomicScope();
    platform_.profile().BeginCallScope();
    CallMemo::BeginCall();
  }
  ~ExportCallScope() {
    if (ended_) return;
    platform_.registry().FailAtomicScope(platform::WinError::kGenFailure);
    End();
  }
  ExportCallScope(const ExportCallScope&) = delete;
  ExportCallScope& operator=(const ExportCallScope&) = delete;

  platform::ScopeEnd End() {
    ended_ = true;
    CallMemo::EndCall();
    platform_.profile().EndCallScope();
    return platform_.registry().EndAtomicScope().end;
  }

 private:
  platform::Platform& platform_;
  bool ended_ = false;
};

// A run that ends kRetry saw another process's write between its reads and
// its writes of a hive and stored nothing; it is run again, and then holds
// that hive's lock from its first access, so each hive causes at most one
// run again. Each run empties and refills the output arrays, and the
// bodies write other outputs only after their registry work succeeded, so
// the outputs are the last run's.
constexpr int kMaxExportRuns = 3;

template <typename Body>
int32_t GuardExport(int32_t failure_value, Body&& body) {
  platform::Platform& platform = State().platform();
  for (int run = 1;; ++run) {
    platform::ScopeEnd end = platform::ScopeEnd::kFailed;
    int32_t answer = failure_value;
    {
      ExportCallScope scope(platform);
      try {
        answer = body();
      } catch (const std::bad_alloc&) {
        throw;  // the scope stores nothing
      } catch (...) {
        platform.registry().FailAtomicScope(platform::WinError::kGenFailure);
      }
      end = scope.End();
    }
    if (end == platform::ScopeEnd::kCommitted) return answer;
    if (end == platform::ScopeEnd::kFailed || run == kMaxExportRuns) return failure_value;
  }
}

}  // namespace dezodi

#endif  // DEZODI_FRAME_EXPORT_GUARD_H_
