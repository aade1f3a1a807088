// Whether standard output is a terminal, and how wide it is.
#ifndef DEZODI_TOOLS_DEZODI_SYSTEM_TERMINAL_H_
#define DEZODI_TOOLS_DEZODI_SYSTEM_TERMINAL_H_

#include <cstddef>

namespace dezodi::cli {

// The columns of the terminal standard output goes to (COLUMNS when set,
// else the terminal's own); 0 when it is no terminal. One definition per
// platform.
size_t StandardOutputColumns();

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_SYSTEM_TERMINAL_H_
