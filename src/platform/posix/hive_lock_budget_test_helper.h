// Test-only control of how long a call waits for other processes' locks of
// the hives, so that tests of a held lock need not wait out the 10 s a user
// gets. Never reached from the library's or the tool's own code, and no
// setting a user can make.
#ifndef DEZODI_PLATFORM_POSIX_HIVE_LOCK_BUDGET_TEST_HELPER_H_
#define DEZODI_PLATFORM_POSIX_HIVE_LOCK_BUDGET_TEST_HELPER_H_

#include <chrono>

namespace dezodi::platform {

class HiveLockBudgetTestHelper {
 public:
  // Every call of this process from now on waits at most `budget`.
  static void Set(std::chrono::milliseconds budget);
  // Back to the 10 s of the library.
  static void Reset();
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_HIVE_LOCK_BUDGET_TEST_HELPER_H_
