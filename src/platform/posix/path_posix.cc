/*
 * Converts Windows-style names to POSIX paths and finds their parent directory, working on the
 * text alone.
 */
#include "platform/posix/path_posix.h"

#include "platform/text.h"

namespace dezodi::platform {

std::string ToPosixPath(const ZELString& path) {
  std::string utf8 = ToUtf8(path.substr(0, path.find(ZELCHAR(0))));
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    char d = c == '\\' ? '/' : c;
    // Checking the last character written merges mixed runs too: "a\//b" gives "a/b".
    if (d == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(d);
  }
  return out;
}

std::string ParentDirectory(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace dezodi::platform
