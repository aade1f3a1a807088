/*
 * Loads libraries with dlopen into an object that owns the handle and closes it on destruction;
 * addresses from Symbol must not be used after that.
 */
#include <dlfcn.h>

#include "support/dynamic_library.h"

namespace dezodi::testing {
namespace {

class PosixLibrary : public DynamicLibrary {
 public:
  explicit PosixLibrary(void* handle) : handle_(handle) {}
  ~PosixLibrary() override { dlclose(handle_); }
  void* Symbol(const char* name) override { return dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const std::string& path, std::string* error) {
  // RTLD_NOW makes unresolved functions fail here, not at their first call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *error = dlerror();
    return nullptr;
  }
  return std::make_unique<PosixLibrary>(handle);
}

}  // namespace dezodi::testing
