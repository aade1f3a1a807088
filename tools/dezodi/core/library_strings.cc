#include "core/internal/library_strings.h"

#include "core/internal/library.h"

namespace dezodi::cli {

std::string LibraryString(Context& context, uint32_t id, const std::string& fallback) {
  ZELString text;
  return LookupLibraryString(context, id, &text) ? ToUtf8(text) : fallback;
}

}  // namespace dezodi::cli
