// The .reg suite on the SQLite hives: every registry the tool imports into
// behaves as the in-memory one does.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/posix/registry_posix.h"
#include "regfile/reg_file_test_fixture.h"

namespace dezodi::testing {
namespace {

// A registry in a directory of its own, removed with it.
class TemporaryPosixRegistry : public platform::PosixRegistry {
 public:
  explicit TemporaryPosixRegistry(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~TemporaryPosixRegistry() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
};

std::unique_ptr<platform::Registry> MakePosixRegistry() {
  static std::atomic<int> counter{0};
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("dezodi-reg-file-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("DEZODI_REGISTRY_DIR", dir.c_str(), 1);
  auto registry = std::make_unique<TemporaryPosixRegistry>(dir);
  // The hive location is taken at a root's first use: use both now, while
  // the variable names this registry's directory.
  for (auto root : {platform::RegistryRoot::kLocalMachine, platform::RegistryRoot::kCurrentUser}) {
    std::unique_ptr<platform::RegistryKey> key;
    registry->CreateKey(root, ZELString(), platform::KeyAccess::kRead, &key);
  }
  unsetenv("DEZODI_REGISTRY_DIR");
  return registry;
}

INSTANTIATE_TEST_SUITE_P(Posix, RegFileTest,
                         ::testing::Values(RegistryMaker{"Posix", MakePosixRegistry}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dezodi::testing
