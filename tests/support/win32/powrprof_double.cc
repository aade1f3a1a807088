// PowrProf.dll for tests: PowerReadFriendlyName answering from the registry
// (see powrprof_double.h), with the documented buffer rules: no buffer asks
// for the size, a buffer too small gets ERROR_MORE_DATA and the size needed.
#include "support/win32/powrprof_double.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/coding.h"
#include "platform/win32/windows_api.h"

namespace {

PowrProfDoubleCall g_last_call = {};

std::wstring GuidText(const GUID& g) {
  wchar_t text[40];
  swprintf(text, 40, L"%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
           static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
           g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// "@<file>,-<number>,<text>" gives <text> (the file may hold commas: the
// first ",-<digits>," after the '@' counts); anything else is the name. The
// POSIX backend's answer when it finds no string table for the module, so
// one set-up serves both builds.
std::wstring ResolveIndirect(const std::wstring& name) {
  if (name.empty() || name[0] != L'@') return name;
  for (size_t pos = name.find(L",-"); pos != std::wstring::npos; pos = name.find(L",-", pos + 1)) {
    size_t end = pos + 2;
    while (end < name.size() && name[end] >= L'0' && name[end] <= L'9') ++end;
    if (end > pos + 2 && end < name.size() && name[end] == L',') return name.substr(end + 1);
  }
  return name;
}

// The "FriendlyName" text of the scheme (a string value, up to its first
// terminator); its registry error otherwise, 2 for a value of another type.
LONG ReadName(const GUID& scheme, std::wstring* name) {
  std::wstring path = std::wstring(DEZODI_POWRPROF_DOUBLE_NAMES_KEY) + L"\\" + GuidText(scheme);
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return rc;
  DWORD type = 0;
  DWORD size = 0;
  rc = RegQueryValueExW(key, L"FriendlyName", nullptr, &type, nullptr, &size);
  std::vector<BYTE> data(size + sizeof(wchar_t), 0);
  if (rc == ERROR_SUCCESS)
    rc = RegQueryValueExW(key, L"FriendlyName", nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return rc;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_FILE_NOT_FOUND;
  *name = ResolveIndirect(dezodi::GetTerminatedUtf16Le(data.data(), size));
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
