// Fixture pieces for the POSIX hive tests: environment overrides undone at
// the end, and a fresh registry directory per test.
#ifndef DEZODI_TESTS_PLATFORM_HIVE_DIR_POSIX_H_
#define DEZODI_TESTS_PLATFORM_HIVE_DIR_POSIX_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "support/posix/scoped_env.h"

namespace dezodi::testing {

// A new empty directory, removed with its contents at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dezodi-reg-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A fresh DEZODI_REGISTRY_DIR, with the machine hive writable.
class TempHiveDir : public TempDir {
 public:
  TempHiveDir()
      : dir_env_("DEZODI_REGISTRY_DIR", path().c_str()),
        read_only_env_("DEZODI_MACHINE_HIVE_READONLY", nullptr) {}

 private:
  ScopedEnv dir_env_;
  ScopedEnv read_only_env_;
};

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_PLATFORM_HIVE_DIR_POSIX_H_
