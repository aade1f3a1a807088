#include "core/library_strings.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace dezodi::cli {

bool LookupLibraryString(Context& context, uint32_t id, ZELString* text) {
  // The table is a resource of DEZODI.dll; the tool's own copy of the
  // platform layer would look in dezodi.exe.
  context.StartLibrary();
  HMODULE library = GetModuleHandleW(L"DEZODI.dll");
  const wchar_t* found = nullptr;
  int chars = library ? LoadStringW(library, id, reinterpret_cast<LPWSTR>(&found), 0) : 0;
  if (chars <= 0 || !found) return false;
  text->assign(reinterpret_cast<const ZELCHAR*>(found), static_cast<size_t>(chars));
  return true;
}

// The tool lies beside DEZODI.dll, where the system looks.
platform::Language& LibraryLanguage(Context& context) { return context.platform().language(); }
platform::Power& LibraryPower(Context& context) { return context.platform().power(); }

}  // namespace dezodi::cli
