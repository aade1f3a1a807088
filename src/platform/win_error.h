// Result codes spoken across the platform seam. The values are the Win32
// error codes, so the Win32 backend passes its results through unchanged and
// the POSIX backend maps its own failures onto the same numbers.
#ifndef DEZODI_PLATFORM_WIN_ERROR_H_
#define DEZODI_PLATFORM_WIN_ERROR_H_

#include <cstdint>

namespace dezodi::platform {

enum class WinError : uint32_t {
  kSuccess = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kSharingViolation = 32,  // another process holds the file (a lock)
  kNotEnoughMemory = 8,
  kWriteFault = 29,
  kReadFault = 30,
  kGenFailure = 31,
  kDiskFull = 112,
  kInvalidParameter = 87,
  kCallNotImplemented = 120,
  kBadPathname = 161,
  kMoreData = 234,
  kNoMoreItems = 259,
  kNoAccess = 998,
  kKeyDeleted = 1018,
  kBadDatabase = 1009,  // a hive file that is not a registry database
};

inline bool Succeeded(WinError e) { return e == WinError::kSuccess; }

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN_ERROR_H_
