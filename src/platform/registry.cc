#include "platform/registry.h"

#include <algorithm>
#include <vector>

namespace dezodi::platform {

WinError EnumKeyName(Registry& registry, RegistryKey& key, uint32_t index, uint32_t room,
                     ZELString* name) {
  // The rooms callers use fit on the stack; a larger one goes to the heap.
  constexpr uint32_t kStackRoom = 512;
  ZELCHAR stack[kStackRoom];
  std::vector<ZELCHAR> heap;
  ZELCHAR* buffer = stack;
  if (room > kStackRoom) {
    heap.resize(room);
    buffer = heap.data();
  }
  uint32_t chars = room;
  WinError e = registry.EnumKey(key, index, buffer, &chars);
  if (e == WinError::kSuccess) name->assign(buffer, std::min(chars, room));
  return e;
}

}  // namespace dezodi::platform
