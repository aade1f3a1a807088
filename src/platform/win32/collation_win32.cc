/*
 * Answers equality through a comparison of terminated strings, so characters after an embedded
 * zero don't count.
 */
#include "platform/win32/collation_win32.h"

#include "platform/win32/windows_api.h"

namespace dezodi::platform {

bool Win32Collation::Equal(const ZELString& left, const ZELString& right) {
  return lstrcmpW(left.c_str(), right.c_str()) == 0;
}

}  // namespace dezodi::platform
