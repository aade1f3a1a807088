// Readable names of the result codes, for messages of tools and tests.
#ifndef DEZODI_PLATFORM_COMMON_WIN_ERROR_TEXT_H_
#define DEZODI_PLATFORM_COMMON_WIN_ERROR_TEXT_H_

#include <string>

#include "platform/win_error.h"

namespace dezodi::platform {

// "access denied (5)"; an unnamed code gives "error N".
std::string DescribeWinError(WinError error);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_COMMON_WIN_ERROR_TEXT_H_
