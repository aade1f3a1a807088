// Reading a registry value as a string, with the library's rules.
#ifndef DEZODI_REGISTRY_STRING_VALUE_H_
#define DEZODI_REGISTRY_STRING_VALUE_H_

#include <cstdint>

#include "dezodi/dezodi.h"
#include "platform/registry.h"

namespace dezodi {

// Reads `name` of `key` as a string into *text. A value is a string when its
// type is REG_SZ or REG_EXPAND_SZ (read unexpanded), its byte length is even
// and fits `room_chars` characters (terminator included), and, unless it is
// empty, its last character is the terminator. Zero bytes read as "".
// *chars_read (optional) gets the characters read, terminator included
// (0 for a zero-byte value). False, *text untouched, otherwise.
bool ReadStringValue(platform::Registry& registry, platform::RegistryKey& key,
                     const ZELString& name, uint32_t room_chars, ZELString* text,
                     uint32_t* chars_read = nullptr);

}  // namespace dezodi

#endif  // DEZODI_REGISTRY_STRING_VALUE_H_
