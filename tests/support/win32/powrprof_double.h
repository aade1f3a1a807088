// The test stand-in for PowrProf.dll (powrprof_double.cc), as its tests see
// it. Wine's own PowerReadFriendlyName only answers "not implemented", so
// tests that need scheme names run with this DLL beside the test program and
// the DLL override "powrprof=n" (WINEDLLOVERRIDES), which makes the
// library's own LoadLibraryW(L"PowrProf.dll") find it.
//
// Friendly names come from where the POSIX backend reads them, so one set-up
// serves both builds: HKEY_LOCAL_MACHINE\<kFriendlyNameKey>\<guid>, value
// "FriendlyName" (REG_SZ), <guid> in lower case with hyphens and no braces;
// the indirect form "@<file>,-<number>,<text>" gives <text>, as on POSIX
// where no string table of the module is found for the language.
#ifndef DEZODI_TESTS_SUPPORT_WIN32_POWRPROF_DOUBLE_H_
#define DEZODI_TESTS_SUPPORT_WIN32_POWRPROF_DOUBLE_H_

#include <cstdint>

#define DEZODI_POWRPROF_DOUBLE_NAMES_KEY \
  L"SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes"

// What the last PowerReadFriendlyName call received, as kept by the DLL
// while it stays loaded.
struct PowrProfDoubleCall {
  uint32_t calls;           // calls since the DLL was loaded
  uint32_t root_key_given;  // 1 when RootPowerKey was not null
  uint32_t subgroup_given;  // 1 when SubGroupOfPowerSettingsGuid was not null
  uint32_t setting_given;   // 1 when PowerSettingGuid was not null
  uint32_t buffer_given;    // 1 when Buffer was not null
  uint32_t buffer_size_in;  // *BufferSize on entry
  uint8_t scheme_guid[16];  // the GUID record as passed
};

// Exported by the double and looked up by the tests with GetProcAddress;
// its presence is also how a test tells the double from the system's DLL.
#define DEZODI_POWRPROF_DOUBLE_LAST_CALL "DezodiPowrProfDoubleLastCall"
typedef void(__cdecl* PowrProfDoubleLastCallProc)(PowrProfDoubleCall* call);

#endif  // DEZODI_TESTS_SUPPORT_WIN32_POWRPROF_DOUBLE_H_
