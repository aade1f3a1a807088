// One call of the library's core: what an export does around its body, and
// what the tool does around a reading command run over its own registry.
#ifndef DEZODI_FRAME_CALL_CONTEXT_H_
#define DEZODI_FRAME_CALL_CONTEXT_H_

#include <new>
#include <utility>

#include "platform/call_memo.h"
#include "platform/platform.h"

namespace dezodi {

// Between its construction and End, on `platform`: the registry writes
// commit together (or not at all), each data file is read as it was at the
// call's first read of it, and the file locations and scheme identities
// are looked up once (the memo). A context destroyed without End (an
// exception) stores nothing. A context opened while another is open on the
// same platform joins it: only the outermost one's End commits.
//
// Header-only, so that a host of the core other than the library (the
// tool) opens the same context without the library's own objects.
class CallContext {
 public:
  explicit CallContext(platform::Platform& platform)
      : platform_(platform), outermost_(platform.call_memo() == nullptr) {
    platform_.registry().BeginAtomicScope();
    platform_.profile().BeginCallScope();
    if (outermost_) platform_.set_call_memo(&memo_);
  }
  ~CallContext() {
    if (ended_) return;
    Fail(platform::WinError::kGenFailure);
    End();
  }
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;

  // Makes End store nothing and answer kFailed with `error`.
  void Fail(platform::WinError error) {
    if (!ended_) platform_.registry().FailAtomicScope(error);
  }

  // Ends the call once; later calls answer what the first did.
  platform::ScopeResult End() {
    if (ended_) return result_;
    ended_ = true;
    if (outermost_) platform_.set_call_memo(nullptr);
    platform_.profile().EndCallScope();
    result_ = platform_.registry().EndAtomicScope();
    return result_;
  }

 private:
  platform::Platform& platform_;
  platform::CallMemo memo_;
  bool outermost_;
  bool ended_ = false;
  platform::ScopeResult result_;
};

// A run that ends kRetry saw another process's write between its reads and
// its writes of a hive and stored nothing; it is run again, and then holds
// that hive's lock from its first access, so each hive causes at most one
// run again. Each run empties and refills the output arrays, and the
// bodies write other outputs only after their registry work succeeded, so
// the outputs are the last run's.
inline constexpr int kMaxCallRuns = 3;

// Runs `body` (which returns a Result) in one call context on `platform`,
// again while the context asks for it (at most kMaxCallRuns runs), and
// answers the committed run's result, else `failure_value`. An exception
// from the body fails that run, except an exhausted heap, which leaves
// (the context stores nothing). `end`, when given, receives how the last
// run's context ended, for telling people why a call failed.
template <typename Result, typename Body>
Result RunInCall(platform::Platform& platform, Result failure_value, Body&& body,
                 platform::ScopeResult* end = nullptr) {
  for (int run = 1;; ++run) {
    platform::ScopeResult result;
    Result answer = failure_value;
    {
      CallContext call(platform);
      try {
        answer = body();
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
        call.Fail(platform::WinError::kGenFailure);
      }
      result = call.End();
    }
    const platform::ScopeEnd how = result.end;
    if (end) *end = std::move(result);
    if (how == platform::ScopeEnd::kCommitted) return answer;
    if (how == platform::ScopeEnd::kFailed || run == kMaxCallRuns) return failure_value;
  }
}

}  // namespace dezodi

#endif  // DEZODI_FRAME_CALL_CONTEXT_H_
