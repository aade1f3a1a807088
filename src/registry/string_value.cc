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

}  // namespace dezodi
