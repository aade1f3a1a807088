// How many terminal columns UTF-8 text takes: East Asian wide and
// fullwidth characters take two, combining marks and zero-width
// characters none, everything else one.
#ifndef DEZODI_TOOLS_DEZODI_OUTPUT_DISPLAY_WIDTH_H_
#define DEZODI_TOOLS_DEZODI_OUTPUT_DISPLAY_WIDTH_H_

#include <cstddef>
#include <string_view>

namespace dezodi::cli {

// A malformed byte counts one column, as terminals show a replacement
// character for it.
size_t DisplayWidth(std::string_view utf8);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_OUTPUT_DISPLAY_WIDTH_H_
