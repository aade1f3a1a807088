/*
 * Builds fixture directories on demand, caches them by spec name and keeps one fixture's library
 * loaded at a time. Use unloads the previous library, gets the fixture, points DEZODI_REGISTRY_DIR
 * at its hives and only then loads and warms up the library. That variable is process-wide, so it
 * has to be set before a registry is opened for a fixture. Setup errors end in Fail, which exits,
 * so the code after a check can count on success.
 */
#include "bench/bench_environment.h"

#include <link.h>
#include <stdlib.h>

#include <cstdio>
#include <system_error>

#include "platform/posix/registry_posix.h"
#include "platform/text.h"

namespace dezodi::bench {

namespace fs = std::filesystem;

BenchEnvironment::BenchEnvironment(fs::path library_file, fs::path root, bool keep)
    : library_file_(std::move(library_file)), root_(std::move(root)), keep_(keep) {
  std::error_code ec;
  fs::create_directories(root_, ec);
  if (ec) Fail("cannot create " + root_.string() + ": " + ec.message());
  // The strings file of en-US, whatever the caller's locale.
  setenv("LC_ALL", "en_US.UTF-8", 1);
}

// Unload comes first: it closes the library before its directory goes and still needs fixtures_
// for its lookup.
BenchEnvironment::~BenchEnvironment() {
  Unload();
  if (keep_) return;
  std::error_code ec;
  fs::remove_all(root_, ec);
}

// Does not return, and callers depend on that: Use dereferences loaded_ straight after its check.
// std::exit destroys no local objects, so an environment held in a local variable leaves its root
// directory behind.
void BenchEnvironment::Fail(const std::string& message) {
  std::fprintf(stderr, "dezodi_bench: %s\n", message.c_str());
  std::exit(1);
}

void BenchEnvironment::PointRegistryAt(const Fixture& fixture) {
  setenv("DEZODI_REGISTRY_DIR", fixture.registry_dir.c_str(), 1);
}

platform::Registry& BenchEnvironment::ControlRegistry(const Fixture& fixture) {
  // Keyed by registry directory, so a fixture and its CopyFixture share one control registry. The
  // first request inserts a null pointer, which the test below takes as not yet opened.
  auto& registry = control_[fixture.registry_dir.string()];
  if (!registry) {
    PointRegistryAt(fixture);
    registry = std::make_unique<platform::PosixRegistry>();
    // Both hives are opened now, while the variable names this fixture.
    std::unique_ptr<platform::RegistryKey> key;
    registry->OpenKey(platform::RegistryRoot::kLocalMachine, ZELString(),
                      platform::KeyAccess::kRead, &key);
    registry->OpenKey(platform::RegistryRoot::kCurrentUser, ZELString(), platform::KeyAccess::kRead,
                      &key);
  }
  return *registry;
}

void BenchEnvironment::ClearUserStore(const Fixture& fixture) {
  platform::Registry& registry = ControlRegistry(fixture);
  registry.BeginAtomicScope();
  DeleteGeneratedUserStore(registry);
  registry.EndAtomicScope();
}

const Fixture& BenchEnvironment::FixtureFor(int functions) {
  FixtureSpec spec;
  spec.functions = functions;
  return FixtureFor(spec);
}

const Fixture& BenchEnvironment::FixtureFor(const FixtureSpec& spec) {
  const std::string name = spec.Name();
  auto it = fixtures_.find(name);
  // std::map does not move its nodes, so references handed out earlier stay valid as fixtures are
  // added.
  if (it != fixtures_.end()) return it->second;
  Fixture fixture;
  fixture.spec = spec;
  fixture.dir = root_ / name;
  fixture.registry_dir = fixture.dir / "registry";
  std::error_code ec;
  fs::create_directories(fixture.registry_dir, ec);
  if (ec || !WriteLibraryDirectory(fixture.dir, fixture.spec))
    Fail("cannot write the fixture in " + fixture.dir.string());
  fs::copy_file(library_file_, fixture.library(), fs::copy_options::overwrite_existing, ec);
  if (ec) Fail("cannot copy " + library_file_.string() + ": " + ec.message());
  PointRegistryAt(fixture);
  {
    platform::PosixRegistry registry;
    if (!SeedRegistry(registry, fixture.spec)) Fail("cannot seed " + fixture.registry_dir.string());
  }
  return fixtures_.emplace(name, std::move(fixture)).first->second;
}

// The copy keeps the original's spec and registry_dir; only the library directory is new. It is
// not entered in fixtures_, so Use does not load it. A `name` equal to a spec's Name() would write
// into that fixture's directory.
Fixture BenchEnvironment::CopyFixture(const Fixture& fixture, const std::string& name) {
  Fixture copy = fixture;
  copy.dir = root_ / name;
  std::error_code ec;
  fs::create_directories(copy.dir, ec);
  if (ec || !WriteLibraryDirectory(copy.dir, copy.spec))
    Fail("cannot write the fixture in " + copy.dir.string());
  fs::copy_file(library_file_, copy.library(), fs::copy_options::overwrite_existing, ec);
  if (ec) Fail("cannot copy " + library_file_.string() + ": " + ec.message());
  return copy;
}

const Exports& BenchEnvironment::Use(int functions) {
  FixtureSpec spec;
  spec.functions = functions;
  return Use(spec);
}

const Exports& BenchEnvironment::Use(const FixtureSpec& spec) {
  // The same spec again skips InitDEZODI and the warm-up, and leaves the registry variable as it
  // is.
  if (loaded_ && loaded_name_ == spec.Name()) return loaded_->exports();
  Unload();
  const Fixture& fixture = FixtureFor(spec);
  PointRegistryAt(fixture);
  std::string error;
  loaded_ = LoadedLibrary::Load(fixture.library().string(), &error);
  if (!loaded_) Fail("cannot load " + fixture.library().string() + ": " + error);
  loaded_name_ = spec.Name();
  const Exports& exports = loaded_->exports();
  exports.InitDEZODI();
  // With the default 64 functions of 4 records this is 256.
  const int32_t expected = spec.functions * fixture.spec.records;
  // The second round checks that the count stays the same once the per-user keys exist.
  for (int i = 0; i < 2; ++i) {
    int32_t count = exports.GetCommandCount(kGenerateScheme);
    if (count != expected)
      Fail("generation gave " + std::to_string(count) + " records, not " +
           std::to_string(expected));
  }
  return exports;
}

// Compares path strings as they are, so `library` must be spelled as it was when loaded.
bool BenchEnvironment::IsLoaded(const fs::path& library) {
  struct Search {
    std::string path;
    bool found;
  } search{library.string(), false};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && s->path == info->dlpi_name) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

void BenchEnvironment::Unload() {
  if (!loaded_) return;
  // The Exports reference given out by Use must not be used past this point.
  loaded_.reset();
  // A copy left in memory would be found first by the next one, which would
  // then read this fixture's data: the library must unload completely
  // (nothing may make it undeletable, such as a thread_local with a
  // destructor).
  const fs::path library = fixtures_.at(loaded_name_).library();
  if (IsLoaded(library)) Fail(library.string() + " stayed loaded after dlclose");
  loaded_name_.clear();
}

}  // namespace dezodi::bench
