// What a failed writing call leaves in the store, as this platform's
// registry makes it true.
#ifndef DEZODI_TOOLS_DEZODI_SYSTEM_FAILED_WRITE_H_
#define DEZODI_TOOLS_DEZODI_SYSTEM_FAILED_WRITE_H_

namespace dezodi::cli {

// The words after a failed writing call: on POSIX the hives commit a call
// whole or not at all; the Windows registry keeps each write as it is made,
// so a fault stops only the writes after it.
const char* FailedWriteOutcome();

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_SYSTEM_FAILED_WRITE_H_
