#include "registry/string_value.h"

#include <vector>

#include "platform/text.h"

namespace dezodi {

using platform::ValueType;
using platform::WinError;

bool ReadStringValue(platform::Registry& registry, platform::RegistryKey& key,
                     const ZELString& name, uint32_t room_chars, ZELString* text,
                     uint32_t* chars_read) {
  if (room_chars == 0 || room_chars > UINT32_MAX / sizeof(ZELCHAR)) return false;
  std::vector<ZELCHAR> buffer(room_chars, 0);
  ValueType type = ValueType::kNone;
  uint32_t size = room_chars * static_cast<uint32_t>(sizeof(ZELCHAR));
  // A value larger than the room fails here with kMoreData: it is never
  // truncated into something that looks like a shorter string.
  WinError error =
      registry.QueryValue(key, name, &type, reinterpret_cast<uint8_t*>(buffer.data()), &size);
  if (error != WinError::kSuccess) return false;
  if (type != ValueType::kString && type != ValueType::kExpandString) return false;
  if (size % sizeof(ZELCHAR) != 0) return false;
  uint32_t chars = size / static_cast<uint32_t>(sizeof(ZELCHAR));
  if (chars > room_chars) return false;
  if (chars > 0 && buffer[chars - 1] != 0) return false;
  // Readers treat the result as a terminated string, so an embedded
  // terminator ends the text even though the count covers all characters.
  if (text) *text = FromBuffer(buffer.data(), chars);
  if (chars_read) *chars_read = chars;
  return true;
}

int32_t LeadingNumber(const ZELString& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= 0x09 && text[i] <= 0x0D))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned arithmetic wraps where a signed accumulator would overflow.
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace dezodi
