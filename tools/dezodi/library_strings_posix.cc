#include "library_strings.h"

namespace dezodi::cli {

bool LookupLibraryString(Context& context, uint32_t id, ZELString* text) {
  // The POSIX table is compiled into the platform layer, the tool's too.
  platform::Resources& resources = context.platform().resources();
  resources.AddLibraryToResourceChain();
  ZELString found;
  if (!resources.LookupString(id, &found) || found.empty()) return false;
  *text = found;
  return true;
}

}  // namespace dezodi::cli
