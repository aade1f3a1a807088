// DEZODI.dll's entry for the loader's notifications. Built into the DLL only:
// programs that link the library statically have no DllMain of ours.
//
// Order, as MinGW's CRT entry (DllMainCRTStartup) runs it:
//   attach: the CRT constructs the static objects (the library state: command
//           manager, then parameter store), then calls DllMain, which records
//           the module for InitDEZODI;
//   detach: DllMain, then the CRT destroys the static objects; the library
//           state's destructor deletes the function manager (the detach step)
//           before its members go, parameter store first.
#include "platform/win32/resources_win32.h"
#include "platform/win32/windows_api.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // The attach step: the string table InitDEZODI puts into the resource
      // chain is this module's. Nothing here can fail.
      dezodi::platform::SetLibraryModule(instance);
      return TRUE;
    case DLL_PROCESS_DETACH:
    case DLL_THREAD_ATTACH:
    case DLL_THREAD_DETACH:
    default:
      return TRUE;
  }
}
