// The operating system's friendly name of a power scheme.
#ifndef DEZODI_DATAFILES_FRIENDLY_NAME_H_
#define DEZODI_DATAFILES_FRIENDLY_NAME_H_

#include "dezodi/dezodi.h"
#include "platform/power.h"

namespace dezodi {

// Loads the power library, asks it for the name of `guid` into a 512-byte
// buffer and releases it again. The name is taken only from the bytes the
// library reports as written (never past the buffer), up to the first
// terminator and at most 255 characters. False, *name untouched, when the
// library cannot be loaded or reports a failure.
bool ReadFriendlyName(platform::Power& power, const platform::Guid& guid, ZELString* name);

}  // namespace dezodi

#endif  // DEZODI_DATAFILES_FRIENDLY_NAME_H_
