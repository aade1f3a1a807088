// PowrProf.dll for tests: PowerReadFriendlyName answering from the registry
// (see powrprof_double.h), with the documented buffer rules: no buffer asks
// for the size, a buffer too small gets ERROR_MORE_DATA and the size needed.
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"
#include "support/win32/powrprof_double.h"

namespace {

PowrProfDoubleCall g_last_call = {};

std::wstring GuidText(const GUID& g) {
  wchar_t text[40];
  swprintf(text, 40, L"%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
           static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
           g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// The "FriendlyName" text of the scheme; its registry error otherwise.
LONG ReadName(const GUID& scheme, std::wstring* name) {
  std::wstring key = std::wstring(DEZODI_POWRPROF_DOUBLE_NAMES_KEY) + L"\\" + GuidText(scheme);
  DWORD size = 0;
  LONG rc = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"FriendlyName", RRF_RT_REG_SZ,
                         nullptr, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
  rc = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"FriendlyName", RRF_RT_REG_SZ, nullptr,
                    text.data(), &size);
  if (rc != ERROR_SUCCESS) return rc;
  *name = text.data();
  // "@%SystemRoot%\system32\powrprof.dll,-1,Balanced": the text after the
  // resource reference.
  if (!name->empty() && (*name)[0] == L'@') {
    size_t first = name->find(L',');
    size_t second = first == std::wstring::npos ? first : name->find(L',', first + 1);
    if (second != std::wstring::npos) *name = name->substr(second + 1);
  }
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" DWORD WINAPI PowerReadFriendlyName(HKEY root_power_key, const GUID* scheme,
                                             const GUID* subgroup, const GUID* setting,
                                             UCHAR* buffer, DWORD* buffer_size) {
  ++g_last_call.calls;
  g_last_call.root_key_given = root_power_key != nullptr;
  g_last_call.subgroup_given = subgroup != nullptr;
  g_last_call.setting_given = setting != nullptr;
  g_last_call.buffer_given = buffer != nullptr;
  g_last_call.buffer_size_in = buffer_size ? *buffer_size : 0;
  if (scheme) std::memcpy(g_last_call.scheme_guid, scheme, sizeof g_last_call.scheme_guid);
  if (!scheme || !buffer_size) return ERROR_INVALID_PARAMETER;
  // Only the schemes' own names are kept here.
  if (subgroup || setting) return ERROR_FILE_NOT_FOUND;

  std::wstring name;
  LONG rc = ReadName(*scheme, &name);
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  DWORD needed = static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t));
  if (!buffer) {
    *buffer_size = needed;
    return ERROR_SUCCESS;
  }
  if (*buffer_size < needed) {
    *buffer_size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, name.c_str(), needed);
  *buffer_size = needed;
  return ERROR_SUCCESS;
}

extern "C" void __cdecl DezodiPowrProfDoubleLastCall(PowrProfDoubleCall* call) {
  *call = g_last_call;
}
