// The built library loaded from a file, as a host loads it, and the exports
// the benchmarks call, found by name.
#ifndef DEZODI_BENCH_LIBRARY_EXPORTS_H_
#define DEZODI_BENCH_LIBRARY_EXPORTS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "dezodi/dezodi.h"

namespace dezodi::bench {

struct Exports {
  void(DEZODI_CALL* InitDEZODI)();
  int32_t(DEZODI_CALL* GetCommandCount)(int32_t);
  int32_t(DEZODI_CALL* GetCommand)(int32_t, tag_ZELCOMMAND*);
  int32_t(DEZODI_CALL* GetActiveScheme)();
  int32_t(DEZODI_CALL* UpdateHKLM)(int32_t);
  int32_t(DEZODI_CALL* GetFunctionCount)();
  int32_t(DEZODI_CALL* GetParameters)(uint32_t, int32_t, ZELValueArray&);
  int32_t(DEZODI_CALL* SetParameters)(uint32_t, int32_t, const ZELValueArray&);
};

class LoadedLibrary {
 public:
  // Null with *error set when the file cannot be loaded or lacks an export.
  static std::unique_ptr<LoadedLibrary> Load(const std::string& path, std::string* error);
  // Unloads the library: its static objects go, a later Load starts afresh.
  virtual ~LoadedLibrary() = default;
  const Exports& exports() const { return exports_; }

 protected:
  virtual void* Symbol(const char* name) = 0;
  bool BindExports(std::string* error);

 private:
  Exports exports_{};
};

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_LIBRARY_EXPORTS_H_
