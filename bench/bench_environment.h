// The native benchmarks' world: one temporary directory holding a library
// directory per fixture (a copy of the built libdezodi.so with its data
// files) and a registry directory per fixture, seeded through the POSIX
// backend. One fixture's library is loaded at a time: the library finds its
// directory by its file name, so two loaded copies would both find the
// first one's data.
#ifndef DEZODI_BENCH_BENCH_ENVIRONMENT_H_
#define DEZODI_BENCH_BENCH_ENVIRONMENT_H_

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_fixture.h"
#include "bench/library_exports.h"
#include "platform/registry.h"

namespace dezodi::bench {

struct Fixture {
  FixtureSpec spec;
  std::filesystem::path dir;           // the library directory
  std::filesystem::path registry_dir;  // DEZODI_REGISTRY_DIR of its runs
  std::filesystem::path library() const { return dir / "libdezodi.so"; }
};

class BenchEnvironment {
 public:
  // `library_file`: the built libdezodi.so. `root`: an empty directory of
  // our own, removed with the environment unless `keep`.
  BenchEnvironment(std::filesystem::path library_file, std::filesystem::path root, bool keep);
  ~BenchEnvironment();

  // The fixture of `functions` functions, written and seeded at the first
  // call. Exits the program when that fails: no benchmark is meaningful then.
  const Fixture& FixtureFor(int functions);
  const Fixture& FixtureFor(const FixtureSpec& spec);

  // A second library directory with the same data files, for runs that load
  // and unload the library.
  Fixture CopyFixture(const Fixture& fixture, const std::string& name);

  // Loads the fixture's library (unloading any other), runs InitDEZODI and
  // warms it up: the function manager is loaded and a first generation has
  // created the per-user keys.
  const Exports& Use(int functions);
  const Exports& Use(const FixtureSpec& spec);
  void Unload();

  // Registries opened from now on (in this process or a library loaded
  // later) use the fixture's hives.
  static void PointRegistryAt(const Fixture& fixture);

  // A registry of the benchmark's own on the fixture's hives, for setting
  // the stage between timed calls.
  platform::Registry& ControlRegistry(const Fixture& fixture);
  // Deletes what a generation stored per user (the generated scheme's key
  // and the common function keys), as before the first call of a user.
  void ClearUserStore(const Fixture& fixture);

  static void Fail(const std::string& message);
  // Whether the object at `library` is in the program's link map.
  static bool IsLoaded(const std::filesystem::path& library);

 private:
  std::filesystem::path library_file_;
  std::filesystem::path root_;
  bool keep_;
  std::map<std::string, Fixture> fixtures_;
  std::string loaded_name_;
  std::unique_ptr<LoadedLibrary> loaded_;
  std::map<std::string, std::unique_ptr<platform::Registry>> control_;
};

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_BENCH_ENVIRONMENT_H_
