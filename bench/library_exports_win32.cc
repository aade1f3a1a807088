/*
 * Implements Load on Windows. The UTF-8 path is widened, the DLL is loaded, and a Win32Library
 * wraps its module handle before the exports are looked up.
 */
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "bench/library_exports.h"
#include "platform/text.h"

namespace dezodi::bench {
namespace {

class Win32Library : public LoadedLibrary {
 public:
  explicit Win32Library(HMODULE module) : module_(module) {}
  ~Win32Library() override { FreeLibrary(module_); }
  bool Bind(std::string* error) { return BindExports(error); }

 protected:
  void* Symbol(const char* name) override {
    return reinterpret_cast<void*>(GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

}  // namespace

std::unique_ptr<LoadedLibrary> LoadedLibrary::Load(const std::string& path, std::string* error) {
  ZELString wide = FromUtf8(path);
  HMODULE module = LoadLibraryW(wide.c_str());
  if (!module) {
    *error = "LoadLibraryW failed with error " + std::to_string(GetLastError());
    return nullptr;
  }
  // The object owns the module from here on, so returning null after a failed Bind also unloads
  // the DLL through the destructor.
  auto library = std::make_unique<Win32Library>(module);
  if (!library->Bind(error)) return nullptr;
  return library;
}

}  // namespace dezodi::bench
