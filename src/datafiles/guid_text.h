// Parsing a scheme's GUID text into a GUID record.
#ifndef DEZODI_DATAFILES_GUID_TEXT_H_
#define DEZODI_DATAFILES_GUID_TEXT_H_

#include "dezodi/dezodi.h"
#include "platform/power.h"

namespace dezodi {

// The text, upper-cased, must have at least 36 characters; the groups after
// the first are counted from the end of the text. False on any character
// that is not a hexadecimal digit where one is read; *guid is then zero.
bool ParseGuidText(const ZELString& text, platform::Guid* guid);

}  // namespace dezodi

#endif  // DEZODI_DATAFILES_GUID_TEXT_H_
