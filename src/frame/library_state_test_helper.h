// Test-only control of the library's once-per-process state. Never reached
// from an export.
#ifndef DEZODI_FRAME_LIBRARY_STATE_TEST_HELPER_H_
#define DEZODI_FRAME_LIBRARY_STATE_TEST_HELPER_H_

#include <memory>

#include "platform/platform.h"

namespace dezodi {

class LibraryStateTestHelper {
 public:
  // Unloads the state (detach order) and loads a new one on `platform`
  // (the real platform when null), as a fresh load of the library would.
  static void Reload(std::unique_ptr<platform::Platform> platform = nullptr);
  // Whether the current state has created its function manager.
  static bool HasFunctionManager();
};

}  // namespace dezodi

#endif  // DEZODI_FRAME_LIBRARY_STATE_TEST_HELPER_H_
