/*
 * Finds the running program's directory as UTF-8.
 */
#include <windows.h>

#include <string>

#include "system/sample_data.h"

namespace dezodi::cli {

std::string ProgramDirectory() {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  // A result equal to the buffer's size means the path was cut short, so it is refused.
  if (n == 0 || n >= sizeof path / sizeof path[0]) return "";
  const std::wstring text(path, n);
  const size_t slash = text.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash == 0) return "";
  const int length = static_cast<int>(slash);
  // With an explicit length, the count includes no terminator and fits the string exactly.
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return "";
  std::string directory(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, directory.data(), bytes, nullptr, nullptr);
  return directory;
}

}  // namespace dezodi::cli
