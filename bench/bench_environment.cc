#include "bench/bench_environment.h"

#include <stdlib.h>

#include <cstdio>
#include <system_error>

#include "platform/posix/registry_posix.h"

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

BenchEnvironment::~BenchEnvironment() {
  Unload();
  if (keep_) return;
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void BenchEnvironment::Fail(const std::string& message) {
  std::fprintf(stderr, "dezodi_bench: %s\n", message.c_str());
  std::exit(1);
}

void BenchEnvironment::PointRegistryAt(const Fixture& fixture) {
  setenv("DEZODI_REGISTRY_DIR", fixture.registry_dir.c_str(), 1);
}

const Fixture& BenchEnvironment::FixtureFor(int functions) {
  auto it = fixtures_.find(functions);
  if (it != fixtures_.end()) return it->second;
  Fixture fixture;
  fixture.spec.functions = functions;
  fixture.dir = root_ / ("n" + std::to_string(functions));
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
  return fixtures_.emplace(functions, std::move(fixture)).first->second;
}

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
  if (loaded_ && loaded_functions_ == functions) return loaded_->exports();
  Unload();
  const Fixture& fixture = FixtureFor(functions);
  PointRegistryAt(fixture);
  std::string error;
  loaded_ = LoadedLibrary::Load(fixture.library().string(), &error);
  if (!loaded_) Fail("cannot load " + fixture.library().string() + ": " + error);
  loaded_functions_ = functions;
  const Exports& exports = loaded_->exports();
  exports.InitDEZODI();
  const int32_t expected = functions * fixture.spec.records;
  for (int i = 0; i < 2; ++i) {
    int32_t count = exports.GetCommandCount(kGenerateScheme);
    if (count != expected)
      Fail("generation gave " + std::to_string(count) + " records, not " +
           std::to_string(expected));
  }
  return exports;
}

void BenchEnvironment::Unload() {
  loaded_.reset();
  loaded_functions_ = 0;
}

}  // namespace dezodi::bench
