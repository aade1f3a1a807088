#include <windows.h>

#include <string>

#include "system/sample_data.h"

namespace dezodi::cli {

std::string ProgramDirectory() {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  if (n == 0 || n >= sizeof path / sizeof path[0]) return "";
  ZELString text(reinterpret_cast<const ZELCHAR*>(path), n);
  const size_t slash = text.find_last_of(Widen("\\/"));
  return slash == ZELString::npos ? "" : ToUtf8(text.substr(0, slash));
}

}  // namespace dezodi::cli
