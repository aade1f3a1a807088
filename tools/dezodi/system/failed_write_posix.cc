/*
 * Words a failed write for hives that keep nothing of it.
 */
#include "system/failed_write.h"

namespace dezodi::cli {

const char* FailedWriteOutcome() { return "nothing was stored"; }

}  // namespace dezodi::cli
