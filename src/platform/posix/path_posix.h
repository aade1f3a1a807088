// The library's file names (Windows style, UTF-16) as POSIX paths.
#ifndef DEZODI_PLATFORM_POSIX_PATH_POSIX_H_
#define DEZODI_PLATFORM_POSIX_PATH_POSIX_H_

#include <string>

#include "dezodi/dezodi.h"

namespace dezodi::platform {

// The name up to its first NUL (the Windows API sees a C string), in UTF-8,
// with '\' read as a directory separator like '/' and every run of
// separators made one. A relative result is relative to the working
// directory, as for the Windows API when the name has a separator.
std::string ToPosixPath(const ZELString& path);

// The directory part of a POSIX path: "." for a bare name, "/" for an entry
// of the root.
std::string ParentDirectory(const std::string& path);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_PATH_POSIX_H_
