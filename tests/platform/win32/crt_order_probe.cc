// A DLL built like DEZODI.dll (same toolchain, static runtime, a DllMain of
// its own) whose static object is made the way the library state is: a
// function-local static reached from a namespace-scope initializer. It
// writes each event of its life to the process's standard output, straight
// to the handle, so that the order survives even the process's exit.
#include <cstring>

#include "platform/win32/windows_api.h"

namespace {

void Event(const char* name) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), name, static_cast<DWORD>(std::strlen(name)), &written,
            nullptr);
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "\n", 1, &written, nullptr);
}

struct Holder {
  Holder() { Event("construct"); }
  ~Holder() { Event("destroy"); }
};

Holder& TheHolder() {
  static Holder holder;
  return holder;
}

[[maybe_unused]] const bool kMadeAtLoad = (TheHolder(), true);

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) Event("attach");
  if (reason == DLL_PROCESS_DETACH) Event(reserved ? "detach-at-exit" : "detach");
  return TRUE;
}
