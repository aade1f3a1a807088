#include "library_strings.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/text.h"

namespace dezodi::cli {

std::string LibraryString(Context& context, uint32_t id, const std::string& fallback) {
  // The table is a resource of DEZODI.dll; the tool's own copy of the
  // platform layer would look in dezodi.exe.
  context.StartLibrary();
  HMODULE library = GetModuleHandleW(L"DEZODI.dll");
  const wchar_t* text = nullptr;
  int chars = library ? LoadStringW(library, id, reinterpret_cast<LPWSTR>(&text), 0) : 0;
  if (chars <= 0 || !text) return fallback;
  return ToUtf8(ZELString(text, static_cast<size_t>(chars)));
}

}  // namespace dezodi::cli
