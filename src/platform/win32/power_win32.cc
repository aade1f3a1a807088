/*
 * Loads PowrProf.dll on request, looks up its name-reading function and wraps both in an object
 * that reads the names of power schemes. That object owns the library, because the function
 * pointer is good only while the DLL stays loaded.
 */
#include "platform/win32/power_win32.h"

#include <cstring>

#include "platform/win32/scoped_handles.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/windows_api.h"

namespace dezodi::platform {
namespace {

// PowerReadFriendlyName's signature (powrprof.h), declared here because the
// library is loaded at run time, never linked.
using ReadFriendlyNameProc = DWORD(WINAPI*)(HKEY root_power_key, const GUID* scheme,
                                            const GUID* subgroup, const GUID* setting,
                                            UCHAR* buffer, DWORD* buffer_size);

GUID ToNative(const Guid& guid) {
  GUID native{};
  native.Data1 = guid.data1;
  native.Data2 = guid.data2;
  native.Data3 = guid.data3;
  // The length comes from the native field, so data4 must hold at least 8 bytes.
  std::memcpy(native.Data4, guid.data4, sizeof native.Data4);
  return native;
}

class Win32PowerLibrary : public PowerLibrary {
 public:
  Win32PowerLibrary(ScopedLibrary library, ReadFriendlyNameProc read)
      : library_(std::move(library)), read_(read) {}

  WinError ReadFriendlyName(const Guid& scheme, uint8_t* buffer, uint32_t* buffer_bytes) override {
    GUID native = ToNative(scheme);
    // Goes in as the buffer's capacity in bytes and is copied back whatever the result, so a
    // failed call can still report a size.
    DWORD bytes = *buffer_bytes;
    // The scheme's own name: no root key, no subgroup, no setting.
    DWORD rc = read_(nullptr, &native, nullptr, nullptr, buffer, &bytes);
    *buffer_bytes = bytes;
    return FromWin32(rc);
  }

 private:
  ScopedLibrary library_;
  ReadFriendlyNameProc read_;
};

}  // namespace

std::unique_ptr<PowerLibrary> Win32Power::LoadPowerLibrary() {
  ScopedLibrary library(LoadLibraryW(L"PowrProf.dll"));
  if (!library) return nullptr;
  FARPROC proc = GetProcAddress(library.get(), "PowerReadFriendlyName");
  if (!proc) return nullptr;  // systems before Vista lack it
  // Going through void* avoids compiler warnings about casting between unlike function types.
  auto read = reinterpret_cast<ReadFriendlyNameProc>(reinterpret_cast<void*>(proc));
  return std::make_unique<Win32PowerLibrary>(std::move(library), read);
}

}  // namespace dezodi::platform
