// Owners of the Windows handles the backend opens: each closes its handle
// exactly once, when it goes.
#ifndef DEZODI_PLATFORM_WIN32_SCOPED_HANDLES_H_
#define DEZODI_PLATFORM_WIN32_SCOPED_HANDLES_H_

#include <memory>
#include <type_traits>

#include "platform/win32/windows_api.h"

namespace dezodi::platform {

struct HkeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
// An open registry key (never a predefined root: those are not ours to close).
using ScopedHkey = std::unique_ptr<std::remove_pointer_t<HKEY>, HkeyCloser>;

struct LibraryFreer {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
// A reference to a DLL taken with LoadLibraryW.
using ScopedLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer>;

// A file or other kernel handle; INVALID_HANDLE_VALUE and null own nothing.
class ScopedFileHandle {
 public:
  explicit ScopedFileHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedFileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  ScopedFileHandle(const ScopedFileHandle&) = delete;
  ScopedFileHandle& operator=(const ScopedFileHandle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN32_SCOPED_HANDLES_H_
