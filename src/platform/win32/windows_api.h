// The one way the Win32 backend includes the Windows headers: lean, and
// without the min/max macros that would break the standard library.
#ifndef DEZODI_PLATFORM_WIN32_WINDOWS_API_H_
#define DEZODI_PLATFORM_WIN32_WINDOWS_API_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#endif  // DEZODI_PLATFORM_WIN32_WINDOWS_API_H_
