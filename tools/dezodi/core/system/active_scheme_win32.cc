#include "core/core.h"
#include "core/internal/session.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "core/internal/library.h"

namespace dezodi::cli {
namespace {

using SetActiveScheme = DWORD(WINAPI*)(HKEY, const GUID*);

}  // namespace

bool MakeSchemeActive(Context& ctx, const SchemeInfo& scheme) {
  platform::Guid parsed;
  if (!ParseGuidText(FromUtf8(scheme.guid), &parsed)) {
    ctx.out().Fail("scheme " + std::to_string(scheme.number) + " has no readable GUID");
    return false;
  }
  GUID guid;
  guid.Data1 = parsed.data1;
  guid.Data2 = parsed.data2;
  guid.Data3 = parsed.data3;
  for (int i = 0; i < 8; ++i) guid.Data4[i] = parsed.data4[i];
  HMODULE power = LoadLibraryW(L"powrprof.dll");
  auto set = power ? reinterpret_cast<SetActiveScheme>(
                         reinterpret_cast<void*>(GetProcAddress(power, "PowerSetActiveScheme")))
                   : nullptr;
  DWORD result = set ? set(nullptr, &guid) : ERROR_PROC_NOT_FOUND;
  if (power) FreeLibrary(power);
  ctx.out().Called("PowerSetActiveScheme(NULL, " + scheme.guid + ")", static_cast<int64_t>(result));
  if (result != ERROR_SUCCESS) {
    ctx.out().Fail("PowerSetActiveScheme(NULL, " + scheme.guid + ") returned " +
                   std::to_string(result) +
                   (result == ERROR_ACCESS_DENIED ? ": run dezodi from an elevated prompt" : ""));
    return false;
  }
  return true;
}

}  // namespace dezodi::cli
