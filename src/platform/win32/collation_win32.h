#ifndef DEZODI_PLATFORM_WIN32_COLLATION_WIN32_H_
#define DEZODI_PLATFORM_WIN32_COLLATION_WIN32_H_

#include "platform/collation.h"

namespace dezodi::platform {

// lstrcmpW: the user's locale's comparison, case-sensitive, answering 0 for
// texts the locale holds equal (canonically equivalent forms among them).
class Win32Collation : public Collation {
 public:
  bool Equal(const ZELString& left, const ZELString& right) override;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN32_COLLATION_WIN32_H_
