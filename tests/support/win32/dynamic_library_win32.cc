/*
 * Loads a DLL by its UTF-8 path and wraps the module handle as a DynamicLibrary. The wrapper owns
 * the handle and frees it when destroyed, so pointers from Symbol are to be used only while it
 * lives.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/text.h"
#include "support/dynamic_library.h"

namespace dezodi::testing {
namespace {

class Win32Library : public DynamicLibrary {
 public:
  explicit Win32Library(HMODULE module) : module_(module) {}
  ~Win32Library() override { FreeLibrary(module_); }
  void* Symbol(const char* name) override {
    return reinterpret_cast<void*>(GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const std::string& path, std::string* error) {
  HMODULE module = LoadLibraryW(FromUtf8(path).c_str());
  if (!module) {
    *error = "LoadLibraryW failed with " + std::to_string(GetLastError());
    return nullptr;
  }
  return std::make_unique<Win32Library>(module);
}

}  // namespace dezodi::testing
