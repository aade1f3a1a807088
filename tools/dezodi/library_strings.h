// The library's string table (the data file names and its own file name),
// as the library itself finds it.
#ifndef DEZODI_TOOLS_DEZODI_LIBRARY_STRINGS_H_
#define DEZODI_TOOLS_DEZODI_LIBRARY_STRINGS_H_

#include <cstdint>
#include <string>

#include "context.h"

namespace dezodi::cli {

// Entry `id`, or `fallback` when the table has no such (non-empty) entry.
std::string LibraryString(Context& context, uint32_t id, const std::string& fallback);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_LIBRARY_STRINGS_H_
