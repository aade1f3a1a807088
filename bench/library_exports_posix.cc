#include <dlfcn.h>

#include "bench/library_exports.h"

namespace dezodi::bench {
namespace {

class PosixLibrary : public LoadedLibrary {
 public:
  explicit PosixLibrary(void* handle) : handle_(handle) {}
  ~PosixLibrary() override { dlclose(handle_); }
  bool Bind(std::string* error) { return BindExports(error); }

 protected:
  void* Symbol(const char* name) override { return dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<LoadedLibrary> LoadedLibrary::Load(const std::string& path, std::string* error) {
  // Local: several copies of the library (one per fixture) live side by
  // side, each with its own state.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* text = dlerror();
    *error = text ? text : "dlopen failed";
    return nullptr;
  }
  auto library = std::make_unique<PosixLibrary>(handle);
  if (!library->Bind(error)) return nullptr;
  return library;
}

}  // namespace dezodi::bench
