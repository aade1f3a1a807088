// Finding a loaded shared object by its file name on POSIX.
#include "platform/posix/module_posix.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/hive_dir_posix.h"
#include "platform/text.h"

namespace dezodi::testing {
namespace {

namespace fs = std::filesystem;
using platform::PosixModule;

std::string ProgramPath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// A small library of the C library's own (an empty one since glibc 2.34),
// copied under names of the tests' own.
fs::path ProbeSource() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&std::printf), &info) || !info.dli_fname) return {};
  return fs::path(info.dli_fname).parent_path() / "libutil.so.1";
}

TEST(PosixModule, AnObjectLoadedThroughALinkedDirectoryKeepsThatPath) {
  // The probe loaded through a symbolic link: the library's directory is
  // the one it was loaded from, as on Windows.
  const fs::path source = ProbeSource();
  if (!fs::exists(source)) GTEST_SKIP() << source << " is not there";
  TempDir dir;
  const fs::path real = fs::path(dir.path()) / "real";
  const fs::path link = fs::path(dir.path()) / "link";
  fs::create_directory(real);
  fs::copy_file(source, real / "libdezodi-module-probe.so");
  fs::create_directory_symlink(real, link);
  const std::string loaded = (link / "libdezodi-module-probe.so").string();
  void* handle = dlopen(loaded.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << dlerror();

  PosixModule module;
  const ZELString path = module.GetModulePath(Widen("libdezodi-module-probe.so"));
  EXPECT_EQ(loaded, ToUtf8(path));
  EXPECT_EQ(link.string(), ToUtf8(module.RemoveFileSpec(path)));
  dlclose(handle);
}

// A library loaded under one of its versioned names is the module of its
// unversioned name; a name that only starts like it is another module.
TEST(PosixModule, ASharedLibraryIsFoundByItsVersionedNames) {
  const fs::path source = ProbeSource();
  if (!fs::exists(source)) GTEST_SKIP() << source << " is not there";
  const struct {
    const char* loaded_as;
    bool found;
  } cases[] = {
      {"libdezodi-module-probe.so.1", true},    {"libdezodi-module-probe.so.1.0.0", true},
      {"libdezodi-module-probe.so.12.3", true}, {"libdezodi-module-probe.so.1a", false},
      {"libdezodi-module-probe.so.", false},    {"libdezodi-module-probe.so.1..0", false},
      {"libdezodi-module-probe.sox", false},    {"libdezodi-module-probe.so-1", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path loaded = fs::path(dir.path()) / c.loaded_as;
    fs::copy_file(source, loaded);
    void* handle = dlopen(loaded.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, handle) << dlerror();
    PosixModule module;
    EXPECT_EQ(c.found ? loaded.string() : ProgramPath(),
              ToUtf8(module.GetModulePath(Widen("libdezodi-module-probe.so"))))
        << c.loaded_as;
    dlclose(handle);
  }
  // A name that is not a shared library's takes no version.
  TempDir dir;
  const fs::path loaded = fs::path(dir.path()) / "dezodi-module-probe.1";
  fs::copy_file(source, loaded);
  void* handle = dlopen(loaded.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << dlerror();
  EXPECT_EQ(ProgramPath(), ToUtf8(PosixModule().GetModulePath(Widen("dezodi-module-probe"))));
  dlclose(handle);
}

// The system layout: a module found in the installed library directory,
// by whatever path (/lib is /usr/lib on a merged system), is reported in the
// data directory; one loaded from anywhere else stays where it is.
TEST(PosixModule, AModuleInTheInstalledLibraryDirectoryIsReportedInTheDataDirectory) {
  const fs::path source = ProbeSource();
  if (!fs::exists(source)) GTEST_SKIP() << source << " is not there";
  TempDir dir;
  const fs::path lib = fs::path(dir.path()) / "usr-lib";
  const fs::path data = fs::path(dir.path()) / "share-dezodi";
  const fs::path other = fs::path(dir.path()) / "elsewhere";
  for (const fs::path& d : {lib, data, other}) fs::create_directory(d);
  fs::create_directory_symlink(lib, fs::path(dir.path()) / "lib");
  fs::copy_file(source, lib / "libdezodi-module-probe.so.1");
  const fs::path loaded = fs::path(dir.path()) / "lib" / "libdezodi-module-probe.so.1";
  void* handle = dlopen(loaded.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << dlerror();

  const struct {
    const char* what;
    platform::InstalledLayout layout;
    std::string expected;
  } cases[] = {
      {"installed, reached through a link",
       {lib.string(), data.string()},
       (data / "libdezodi-module-probe.so.1").string()},
      {"the library directory named as loaded",
       {loaded.parent_path().string(), data.string()},
       (data / "libdezodi-module-probe.so.1").string()},
      {"loaded from another directory", {other.string(), data.string()}, loaded.string()},
      {"no installed layout", {}, loaded.string()},
      {"an installed directory that is not there",
       {(lib / "gone").string(), data.string()},
       loaded.string()},
  };
  for (const auto& c : cases) {
    PosixModule module(c.layout);
    EXPECT_EQ(c.expected, ToUtf8(module.GetModulePath(Widen("libdezodi-module-probe.so"))))
        << c.what;
  }
  // The program itself, found for a name no object has, is never moved.
  PosixModule module(
      platform::InstalledLayout{fs::path(ProgramPath()).parent_path().string(), data.string()});
  EXPECT_EQ(ProgramPath(), ToUtf8(module.GetModulePath(Widen("libdezodi-not-loaded.so"))));
  dlclose(handle);
}

TEST(PosixModule, ANameNoObjectHasGivesTheProgram) {
  PosixModule module;
  EXPECT_EQ(ProgramPath(), ToUtf8(module.GetModulePath(Widen("libdezodi-not-loaded.so"))));
  EXPECT_EQ(ProgramPath(), ToUtf8(module.GetModulePath(ZELString())));
}

}  // namespace
}  // namespace dezodi::testing
