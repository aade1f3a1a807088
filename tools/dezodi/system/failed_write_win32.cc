/*
 * Words a failed write for a registry where earlier writes of the call remain.
 */
#include "system/failed_write.h"

namespace dezodi::cli {

const char* FailedWriteOutcome() {
  return "what the call wrote before the failure stays stored (the registry keeps each write as "
         "it is made): run the command again once the cause is mended";
}

}  // namespace dezodi::cli
