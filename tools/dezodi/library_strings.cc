#include "library_strings.h"

#include "platform/text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace dezodi::cli {

std::string LibraryString(Context& context, uint32_t id, const std::string& fallback) {
#ifdef _WIN32
  // The table is a resource of DEZODI.dll; the tool's own copy of the
  // platform layer would look in dezodi.exe.
  context.StartLibrary();
  HMODULE library = GetModuleHandleW(L"DEZODI.dll");
  const wchar_t* text = nullptr;
  int chars = library ? LoadStringW(library, id, reinterpret_cast<LPWSTR>(&text), 0) : 0;
  if (chars <= 0 || !text) return fallback;
  return ToUtf8(ZELString(text, static_cast<size_t>(chars)));
#else
  // The POSIX table is compiled into the platform layer, the tool's too.
  platform::Resources& resources = context.platform().resources();
  resources.AddLibraryToResourceChain();
  ZELString text;
  if (resources.LookupString(id, &text) && !text.empty()) return ToUtf8(text);
  return fallback;
#endif
}

}  // namespace dezodi::cli
