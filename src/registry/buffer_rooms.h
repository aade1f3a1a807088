// The buffers the registry readers read into: sizes shared by the store
// and the maintenance routines.
#ifndef DEZODI_REGISTRY_BUFFER_ROOMS_H_
#define DEZODI_REGISTRY_BUFFER_ROOMS_H_

#include <cstdint>

namespace dezodi {

// The most a stored command list may take, in bytes: 113 records.
inline constexpr uint32_t kCommandListRoom = 4096;
// Room for a subkey name, in characters: the registry's 255 and the
// terminator.
inline constexpr uint32_t kKeyNameRoom = 256;

}  // namespace dezodi

#endif  // DEZODI_REGISTRY_BUFFER_ROOMS_H_
