// The single mapping from Win32 results to the seam's result codes. The seam
// speaks Win32 numbers, so codes pass through unchanged; this is the one
// place that says so.
#ifndef DEZODI_PLATFORM_WIN32_WIN32_ERROR_H_
#define DEZODI_PLATFORM_WIN32_WIN32_ERROR_H_

#include "platform/win32/windows_api.h"
#include "platform/win_error.h"

namespace dezodi::platform {

// A result of the registry functions (LONG) or of GetLastError (DWORD).
inline WinError FromWin32(DWORD code) { return static_cast<WinError>(code); }
inline WinError FromWin32(LONG code) { return FromWin32(static_cast<DWORD>(code)); }

// The calling thread's last error.
inline WinError LastWin32Error() { return FromWin32(GetLastError()); }

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN32_WIN32_ERROR_H_
