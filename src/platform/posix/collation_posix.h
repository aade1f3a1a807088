#ifndef DEZODI_PLATFORM_POSIX_COLLATION_POSIX_H_
#define DEZODI_PLATFORM_POSIX_COLLATION_POSIX_H_

#include "platform/collation.h"

namespace dezodi::platform {

// Two texts are equal when Unicode's root collation, at the tertiary
// strength and tailored to the Windows comparison, gives them the same
// weights. So, as lstrcmpW finds: case and accents matter; canonically
// equivalent forms are equal; format characters that carry no letter (the
// soft hyphen, joiners, direction marks, the byte order mark) are ignored;
// ligatures and the letters Windows expands ("ß", "æ", "œ", "þ", the
// digraphs) equal their letters. Width, kana type and other compatibility
// forms still count, as do control characters and the zero-width space,
// which the root collation would ignore. One difference remains: Hangul
// syllables against their jamo, and kana with a combining voiced mark,
// are equal here and not in Wine's tables.
class PosixCollation : public Collation {
 public:
  bool Equal(const ZELString& left, const ZELString& right) override;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_COLLATION_POSIX_H_
