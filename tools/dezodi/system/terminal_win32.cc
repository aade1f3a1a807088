/*
 * Tells how wide the console is, preferring COLUMNS.
 */
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "system/terminal.h"

namespace dezodi::cli {

size_t StandardOutputColumns() {
  if (!_isatty(_fileno(stdout))) return 0;
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n > 0 && n < 100000) return static_cast<size_t>(n);
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    // Both edges are inclusive, hence the 1: columns 0 to 119 make 120. The visible window is
    // measured, not the buffer.
    const long width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) return static_cast<size_t>(width);
  }
  return 80;
}

}  // namespace dezodi::cli
