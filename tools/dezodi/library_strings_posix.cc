#include "library_strings.h"
#include "platform/text.h"

namespace dezodi::cli {

std::string LibraryString(Context& context, uint32_t id, const std::string& fallback) {
  // The POSIX table is compiled into the platform layer, the tool's too.
  platform::Resources& resources = context.platform().resources();
  resources.AddLibraryToResourceChain();
  ZELString text;
  if (resources.LookupString(id, &text) && !text.empty()) return ToUtf8(text);
  return fallback;
}

}  // namespace dezodi::cli
