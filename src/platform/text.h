// Small conversions between the library's UTF-16 text and other forms.
// Portable: used by the core and by both backends.
#ifndef DEZODI_PLATFORM_TEXT_H_
#define DEZODI_PLATFORM_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dezodi/dezodi.h"

namespace dezodi {

using ZELStringView = std::basic_string_view<ZELCHAR>;

// ASCII text as a ZELString (each byte one character).
ZELString Widen(std::string_view ascii);

// 'a'..'z' as 'A'..'Z'; every other code unit as it is.
inline ZELCHAR AsciiUpper(ZELCHAR c) {
  return (c >= 'a' && c <= 'z') ? static_cast<ZELCHAR>(c - ('a' - 'A')) : c;
}

// Equality ignoring ASCII case only (the rule of profile and .reg names).
inline bool EqualsIgnoringAsciiCase(ZELStringView a, ZELStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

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

// The length (2 to 4) of the well-formed UTF-8 sequence at bytes[pos], with
// its code point in *code_point; 0 when there is none there (an ASCII byte,
// a stray or missing continuation byte, an overlong form, a surrogate, a
// value above U+10FFFF, a sequence cut off by the end of the data).
size_t Utf8SequenceAt(std::string_view bytes, size_t pos, uint32_t* code_point);

// Appends a code point (at most U+10FFFF) as one or two UTF-16 code units.
void AppendCodePoint(uint32_t code_point, ZELString* out);

// UTF-8 to UTF-16 by three rules, each for its readers:
// - FromUtf8 (text from people and tools): every byte that does not begin a
//   well-formed sequence becomes one U+FFFD.
// - FromUtf8Strictly (.reg files): false on the first such byte, with *out
//   unspecified; nothing is replaced.
// - FromUtf8AsWindows (files with a UTF-8 byte order mark that the Windows
//   API reads): a malformed sequence becomes one U+FFFD per failed attempt,
//   the way the API's own decoder groups them: a lead byte swallows the
//   continuation bytes it accepted before the failure, and a sequence cut
//   off by the end of the data swallows the rest of the data.
ZELString FromUtf8(std::string_view utf8);
bool FromUtf8Strictly(std::string_view utf8, ZELString* out);
ZELString FromUtf8AsWindows(std::string_view utf8);

// Code page 1252: the character of one byte (the five bytes the code page
// leaves unassigned, 81 8D 8F 90 9D, map to the C1 controls of the same
// value, as Windows maps them); a text of such bytes; and back, one byte per
// code unit, a code unit the code page lacks (surrogates included) becoming
// '?'.
ZELCHAR Cp1252Char(uint8_t byte);
ZELString FromCp1252(std::string_view bytes);
std::string ToCp1252(const ZELString& text);

// The text of a terminated (or full) UTF-16 buffer of `chars` characters.
ZELString FromBuffer(const ZELCHAR* buffer, size_t chars);

}  // namespace dezodi

#endif  // DEZODI_PLATFORM_TEXT_H_
