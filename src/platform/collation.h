// Comparing texts the way the platform compares names people type.
#ifndef DEZODI_PLATFORM_COLLATION_H_
#define DEZODI_PLATFORM_COLLATION_H_

#include "dezodi/dezodi.h"

namespace dezodi::platform {

class Collation {
 public:
  virtual ~Collation() = default;

  // True when the platform's comparison finds the two texts equal. Each text
  // counts up to its first null character, as a terminated text would. Case
  // always matters; which other differences count is the platform's (the
  // backends say).
  virtual bool Equal(const ZELString& left, const ZELString& right) = 0;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_COLLATION_H_
