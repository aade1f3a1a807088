// The .reg suite on the SQLite hives: every registry the tool imports into
// behaves as the in-memory one does.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/posix/registry_posix.h"
#include "platform/text.h"
#include "regfile/reg_file.h"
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

// On hives a strict import is all or nothing: an operation refused half-way
// (a key name over 255 characters, in the second root) undoes what came
// before it, in both roots.
TEST(RegFilePosixTest, AStrictImportRefusedHalfWayStoresNothingInEitherRoot) {
  std::unique_ptr<platform::Registry> registry = MakePosixRegistry();
  const std::string kFile =
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_CURRENT_USER\\Software\\Imported]\n\"v\"=dword:00000001\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Imported]\n\"w\"=dword:00000002\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\" +
      std::string(256, 'k') + "]\n";
  regfile::RegImportReport report = regfile::ImportRegData(*registry, kFile, /*lenient=*/false);
  EXPECT_FALSE(report.ok);
  ASSERT_TRUE(report.error.has_value());
  EXPECT_EQ(report.error->line, 9);
  EXPECT_EQ(report.stored, regfile::RegImportReport::Stored::kNothing);
  for (auto root : {platform::RegistryRoot::kLocalMachine, platform::RegistryRoot::kCurrentUser}) {
    std::unique_ptr<platform::RegistryKey> key;
    EXPECT_EQ(
        platform::WinError::kFileNotFound,
        registry->OpenKey(root, Widen("Software\\Imported"), platform::KeyAccess::kRead, &key));
  }
  // Lenient: the refused key is skipped, the rest stored.
  report = regfile::ImportRegData(*registry, kFile, /*lenient=*/true);
  EXPECT_EQ(report.stored, regfile::RegImportReport::Stored::kAll);
  std::unique_ptr<platform::RegistryKey> key;
  EXPECT_EQ(platform::WinError::kSuccess,
            registry->OpenKey(platform::RegistryRoot::kLocalMachine, Widen("Software\\Imported"),
                              platform::KeyAccess::kRead, &key));
}

}  // namespace
}  // namespace dezodi::testing
