// The bytes of a private-profile file turned into the UTF-16 text the
// reading rules work on. Pure and portable.
#ifndef DEZODI_PLATFORM_COMMON_PROFILE_DECODING_H_
#define DEZODI_PLATFORM_COMMON_PROFILE_DECODING_H_

#include <string_view>

#include "dezodi/dezodi.h"

namespace dezodi::platform {

// Selects the encoding by the byte order mark:
// - EF BB BF: UTF-8, read as the Windows API reads it (FromUtf8AsWindows).
// - FF FE: UTF-16LE; FE FF: UTF-16BE (GetUtf16: an odd last byte is
//   ignored, an unpaired surrogate stays).
// - anything else: 8-bit text. Well-formed UTF-8 sequences are read as
//   UTF-8; every other byte is its code page 1252 character (Cp1252Char).
// The mark itself is not part of the text.
ZELString DecodeProfileText(std::string_view bytes);

// Whether a file that starts with `start` (its first 3 bytes, or all of a
// shorter file) is read as 8-bit text.
bool IsEightBitProfileText(std::string_view start);

// The 8-bit reading of DecodeProfileText chunk by chunk, so that a reader
// need not hold a file's bytes beside its text: appends the text of a
// prefix of `bytes` to `out` and returns that prefix's length; the rest
// (at most 3 bytes, none when `last`) starts the next chunk.
size_t DecodeEightBitProfileText(std::string_view bytes, bool last, ZELString* out);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_COMMON_PROFILE_DECODING_H_
