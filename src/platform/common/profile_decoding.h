// The bytes of a private-profile file turned into the UTF-16 text the
// reading rules work on. Pure and portable.
#ifndef DEZODI_PLATFORM_COMMON_PROFILE_DECODING_H_
#define DEZODI_PLATFORM_COMMON_PROFILE_DECODING_H_

#include <string_view>

#include "dezodi/dezodi.h"

namespace dezodi::platform {

// Selects the encoding by the byte order mark:
// - EF BB BF: UTF-8. A malformed sequence becomes one U+FFFD per failed
//   attempt, the way the Windows API's own decoder groups them: a lead byte
//   swallows the continuation bytes it accepted before the failure, and a
//   sequence cut off by the end of the data swallows the rest of the data.
// - FF FE: UTF-16LE; FE FF: UTF-16BE. An odd last byte is ignored. Units are
//   passed on as they are (an unpaired surrogate stays).
// - anything else: 8-bit text. Well-formed UTF-8 sequences are read as
//   UTF-8; every other byte is its code page 1252 character, the five bytes
//   that code page leaves unassigned (81 8D 8F 90 9D) becoming U+0081 ...
// The mark itself is not part of the text.
ZELString DecodeProfileText(std::string_view bytes);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_COMMON_PROFILE_DECODING_H_
