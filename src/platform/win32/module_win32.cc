#include "platform/win32/module_win32.h"

#include <vector>

// shlwapi.h needs the Windows headers before it.
#include <shlwapi.h>

#include "platform/win32/windows_api.h"

namespace dezodi::platform {
namespace {

constexpr DWORD kModulePathChars = 260;  // MAX_PATH, terminator included

}  // namespace

ZELString Win32Module::GetModulePath(const ZELString& file_name) {
  // No loaded module of that name gives a null handle, for which the system
  // answers the program's own file.
  HMODULE module = GetModuleHandleW(file_name.c_str());
  wchar_t path[kModulePathChars] = {};
  DWORD chars = GetModuleFileNameW(module, path, kModulePathChars);
  // A path that does not fit is cut to the buffer (and may come back
  // unterminated on old systems): never read past it.
  if (chars >= kModulePathChars) chars = kModulePathChars - 1;
  return ZELString(path, chars);
}

ZELString Win32Module::RemoveFileSpec(const ZELString& path) {
  std::vector<wchar_t> buffer(path.begin(), path.end());
  buffer.push_back(L'\0');
  PathRemoveFileSpecW(buffer.data());
  return ZELString(buffer.data());
}

}  // namespace dezodi::platform
