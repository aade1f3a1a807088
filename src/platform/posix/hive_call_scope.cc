#include "platform/posix/hive_call_scope.h"

#include <atomic>

#include "platform/posix/hive_lock_budget_test_helper.h"

namespace dezodi::platform {
namespace {

constexpr std::chrono::milliseconds kBusyBudget{10000};
std::atomic<int64_t> budget_ms{kBusyBudget.count()};

}  // namespace

std::chrono::milliseconds HiveCallScope::BusyBudget() {
  return std::chrono::milliseconds(budget_ms.load(std::memory_order_relaxed));
}

void HiveLockBudgetTestHelper::Set(std::chrono::milliseconds budget) {
  budget_ms.store(budget.count(), std::memory_order_relaxed);
}

void HiveLockBudgetTestHelper::Reset() { Set(kBusyBudget); }

bool HiveCallScope::Enter() {
  if (depth_++ > 0) return false;
  if (!rerun_) {
    deadline_ = Clock::now() + BusyBudget();
    for (bool& lock : lock_first_) lock = false;
  }
  rerun_ = false;
  fault_ = WinError::kSuccess;
  fault_hive_.clear();
  side_effect_ = false;
  fault_in_side_effect_ = false;
  conflict_ = false;
  return true;
}

void HiveCallScope::Leave() {
  if (depth_ == 0 || --depth_ > 0) return;
  // A fault ends the call; only a conflict without one is run again, and
  // once per hive at most (a caller that ran out of runs starts afresh).
  rerun_ = conflict_ && !failed() && ++reruns_ <= kHives;
  if (!rerun_) reruns_ = 0;
}

HiveCallScope::Clock::time_point HiveCallScope::Deadline(Clock::time_point statement_start) const {
  return active() ? deadline_ : statement_start + BusyBudget();
}

void HiveCallScope::Fault(WinError error, const std::string& hive) {
  // After a conflict every operation was refused: whatever failed then
  // failed for it, and the run again decides.
  if (!active() || failed() || conflict_ || error == WinError::kSuccess) return;
  fault_ = error;
  fault_hive_ = hive;
  fault_in_side_effect_ = side_effect_;
}

void HiveCallScope::MarkSideEffect() {
  if (active() && !failed()) side_effect_ = true;
}

void HiveCallScope::Conflict(int index) {
  if (!active() || failed()) return;
  conflict_ = true;
  if (index >= 0 && index < kHives) lock_first_[index] = true;
}

WinError HiveCallScope::refusal() const {
  if (!active()) return WinError::kSuccess;
  if (failed()) return fault_;
  return conflict_ ? WinError::kSharingViolation : WinError::kSuccess;
}

}  // namespace dezodi::platform
