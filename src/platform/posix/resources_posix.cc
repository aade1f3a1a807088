#include "platform/posix/resources_posix.h"

#include <atomic>

#include "platform/text.h"
#include "resources/string_table_posix.h"

namespace dezodi::platform {
namespace {
// The chain belongs to the process, like the host framework's, so it
// survives a reload of the library's state.
std::atomic<bool> g_in_chain{false};
}  // namespace

void PosixResources::AddLibraryToResourceChain() { g_in_chain = true; }

bool PosixResources::LookupString(uint32_t id, ZELString* text) {
  if (!g_in_chain) return false;
  for (const auto& entry : resources::kStringTable) {
    if (entry.id == id && entry.text[0] != '\0') {
      *text = FromUtf8(entry.text);
      return true;
    }
  }
  return false;
}

}  // namespace dezodi::platform
