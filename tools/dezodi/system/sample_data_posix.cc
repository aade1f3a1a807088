/*
 * Finds the running program's directory through /proc.
 */
#include <unistd.h>

#include <climits>
#include <string>

#include "system/sample_data.h"

namespace dezodi::cli {

std::string ProgramDirectory() {
  char path[PATH_MAX];
  // readlink adds no terminator, so n alone gives the text's length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string text(path, static_cast<size_t>(n));
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? "" : text.substr(0, slash);
}

}  // namespace dezodi::cli
