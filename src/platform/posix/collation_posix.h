#ifndef DEZODI_PLATFORM_POSIX_COLLATION_POSIX_H_
#define DEZODI_PLATFORM_POSIX_COLLATION_POSIX_H_

#include "platform/collation.h"

namespace dezodi::platform {

// Two texts are equal when they are canonically equivalent: the same in
// Unicode's composed normal form (NFC), so "Café" with a precomposed "é"
// equals "Cafe" followed by a combining acute accent. Case matters, and so
// does every other difference: unlike the Windows comparison, compatibility
// forms ("ﬁ" and "fi"), "ß" and "ss", and characters Windows ignores (the
// soft hyphen) are not equal.
class PosixCollation : public Collation {
 public:
  bool Equal(const ZELString& left, const ZELString& right) override;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_COLLATION_POSIX_H_
