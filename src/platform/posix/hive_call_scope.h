// What one export call has done to the hives so far: how deep its scope
// nests, until when it may wait for other processes' locks, and whether it
// has already failed or must run again. The hives consult it before every
// operation and report their faults to it; this is the one place where a
// call's start, end and failure are known.
#ifndef DEZODI_PLATFORM_POSIX_HIVE_CALL_SCOPE_H_
#define DEZODI_PLATFORM_POSIX_HIVE_CALL_SCOPE_H_

#include <chrono>
#include <string>

#include "platform/win_error.h"

namespace dezodi::platform {

class HiveCallScope {
 public:
  using Clock = std::chrono::steady_clock;
  // The longest a call waits for locks, all its statements together (and a
  // statement outside a call by itself): 10 s, shorter only in tests
  // (hive_lock_budget_test_helper.h).
  static std::chrono::milliseconds BusyBudget();
  static constexpr int kHives = 2;

  // True for the outermost Enter: the call starts. A call run again after a
  // conflict keeps its first run's deadline.
  bool Enter();
  // Unbalanced Leaves are ignored. The outermost one ends the call; a
  // conflict without a fault makes the next Enter a run again.
  void Leave();
  bool active() const { return depth_ > 0; }
  bool outermost() const { return depth_ == 1; }

  // When lock waits must give up: the call's deadline inside a scope,
  // otherwise `statement_start` plus the budget.
  Clock::time_point Deadline(Clock::time_point statement_start) const;

  // The call cannot succeed: the first fault (an I/O or corruption error,
  // a failed begin or commit, the budget spent) and its hive file win.
  void Fault(WinError error, const std::string& hive);
  // Another writer committed to hive `index` between this call's read
  // snapshot and its first write there: the call must run again, and then
  // take that hive's write lock at its first access.
  void Conflict(int index);

  // What every operation of the call answers from now on: kSuccess, or the
  // fault (a conflict answers kSharingViolation). Outside a scope: kSuccess.
  // The data an operation would see are stale or unreadable then, and no
  // write may follow a write the hive may have undone on its own.
  WinError refusal() const;
  bool failed() const { return fault_ != WinError::kSuccess; }
  bool conflicted() const { return conflict_; }
  WinError fault() const { return fault_; }
  const std::string& fault_hive() const { return fault_hive_; }
  // From now on a fault is one of the call's side effect (see
  // Registry::MarkSideEffect); ignored when the call has failed already.
  void MarkSideEffect();
  bool fault_in_side_effect() const { return fault_in_side_effect_; }
  // Whether this run takes hive `index`'s write lock at its first access.
  bool lock_first(int index) const { return lock_first_[index]; }

 private:
  int depth_ = 0;
  Clock::time_point deadline_{};
  WinError fault_ = WinError::kSuccess;
  std::string fault_hive_;
  bool side_effect_ = false;
  bool fault_in_side_effect_ = false;
  bool conflict_ = false;
  // Set by a conflict, for the next run; cleared when a run ends otherwise.
  bool lock_first_[kHives] = {};
  bool rerun_ = false;
  int reruns_ = 0;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_HIVE_CALL_SCOPE_H_
