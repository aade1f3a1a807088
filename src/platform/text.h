// Small conversions between the library's UTF-16 text and other forms.
// Portable: used by the core and by both backends.
#ifndef DEZODI_PLATFORM_TEXT_H_
#define DEZODI_PLATFORM_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "dezodi/dezodi.h"

namespace dezodi {

// ASCII text as a ZELString (each byte one character).
ZELString Widen(std::string_view ascii);

// "%i" of a 32-bit signed number: no padding, no plus sign.
ZELString FormatInt(int32_t value);

// The number at the start of a text, as the C runtime's atoi reads it:
// leading white space and one sign accepted, decimal digits up to the first
// other character, 0 without digits. Beyond the 32-bit range it saturates at
// INT32_MIN or INT32_MAX, so an out-of-range name never stands for another
// number.
int32_t LeadingNumber(std::string_view text);
int32_t LeadingNumber(std::basic_string_view<ZELCHAR> text);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(const ZELString& text);

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
ZELString FromUtf8(std::string_view utf8);

// The text of a terminated (or full) UTF-16 buffer of `chars` characters.
ZELString FromBuffer(const ZELCHAR* buffer, size_t chars);

}  // namespace dezodi

#endif  // DEZODI_PLATFORM_TEXT_H_
