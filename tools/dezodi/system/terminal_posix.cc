/*
 * Tells how wide the terminal is, preferring COLUMNS.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "system/terminal.h"

namespace dezodi::cli {

size_t StandardOutputColumns() {
  if (!isatty(STDOUT_FILENO)) return 0;
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    // Text that is no number parses as 0 and so falls through to the terminal's own width.
    if (n > 0 && n < 100000) return static_cast<size_t>(n);
  }
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace dezodi::cli
