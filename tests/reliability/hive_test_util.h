// Shared by the POSIX-only reliability suites: the library on the real
// registry hives with in-memory data files, a scratch registry directory,
// and reading values straight from the hives.
#ifndef DEZODI_TESTS_RELIABILITY_HIVE_TEST_UTIL_H_
#define DEZODI_TESTS_RELIABILITY_HIVE_TEST_UTIL_H_

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/coding.h"
#include "platform/platform.h"
#include "platform/posix/registry_posix.h"
#include "platform/text.h"
#include "registry/registry_paths.h"
#include "support/fake_platform.h"
#include "support/posix/scoped_env.h"

namespace dezodi::reliability {

using testing::ScopedEnv;

// Function 3 switches AC and DC per scheme; function 7 is a select on/off
// function whose parameter is common to all schemes. Their commands copy
// the parameters, so a stored list shows which parameters made it.
inline constexpr char kDataFile[] = "C:\\Tools\\data\\data.ini";
inline constexpr char kStringsFile[] = "C:\\Tools\\en-US\\ZELStrings.ini";
inline constexpr char kData[] =
    "[Function3]\r\nEnable=1\r\nType=2\r\nGroup=4\r\nFlag=0\r\n"
    "ACCount=2\r\nACLabel0=LOW\r\nACOption0=10\r\nACLabel1=HIGH\r\nACOption1=20\r\n"
    "DCCount=2\r\nDCLabel0=LOW\r\nDCOption0=10\r\nDCLabel1=HIGH\r\nDCOption1=20\r\n"
    "[Function7]\r\nEnable=1\r\nType=1\r\nGroup=2\r\nFlag=1\r\n"
    "[Default3]\r\nParam0=0\r\nParam1=1\r\n"
    "[Default7]\r\nParam0=0\r\n"
    "[Command3]\r\nCount=2\r\n"
    "Id0=300\r\nParam00=0\r\nParam01=1\r\nEvent0=1\r\nState0=2\r\nFlag0=3\r\n"
    "Id1=301\r\nParam10=1\r\nParam11=0\r\n"
    "[Command7]\r\nCount=1\r\nId0=700\r\nParam00=0\r\nParam01=1\r\n";
inline constexpr char kStrings[] =
    "[Function]\r\nFunctionName3=Brightness\r\nFunctionName7=Lid\r\n"
    "[Label]\r\nLOW=Low\r\nHIGH=High\r\n";

// The real registry (hives in DEZODI_REGISTRY_DIR) and the real scheme
// names (read from that registry). The data files are in memory (kData,
// kStrings), or, given a library directory, read by the real file readers
// from <dir>/data/data.ini and <dir>/en-US/ZELStrings.ini. String table,
// module and language are the fake's.
class HiveTestPlatform : public platform::Platform {
 public:
  HiveTestPlatform() : HiveTestPlatform(kData, kStrings) {}
  HiveTestPlatform(const std::string& data, const std::string& strings)
      : real_(platform::NewPlatform()) {
    fake_.files().Put(kDataFile, data);
    fake_.files().Put(kStringsFile, strings);
  }
  explicit HiveTestPlatform(const std::filesystem::path& library_dir)
      : real_(platform::NewPlatform()), real_files_(true) {
    fake_.fake_module().library_path = (library_dir / "DEZODI.dll").string();
  }
  platform::Registry& registry() override { return real_->registry(); }
  platform::ProfileReader& profile() override {
    return real_files_ ? real_->profile() : fake_.profile();
  }
  platform::TextFileReader& text_files() override {
    return real_files_ ? real_->text_files() : fake_.text_files();
  }
  platform::Resources& resources() override { return fake_.resources(); }
  platform::Module& module() override { return fake_.module(); }
  platform::Language& language() override { return fake_.language(); }
  platform::Power& power() override { return real_->power(); }
  platform::Collation& collation() override { return real_->collation(); }

 private:
  std::unique_ptr<platform::Platform> real_;
  bool real_files_ = false;
  testing::FakePlatform fake_;
};

// A fresh directory, removed with everything in it at the end.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("dezodi-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string Hive(platform::RegistryRoot root) const {
    return (path_ / platform::HiveFileName(root)).string();
  }

 private:
  std::filesystem::path path_;
};

struct StoredValue {
  platform::ValueType type;
  std::vector<uint8_t> data;
  bool operator==(const StoredValue& o) const { return type == o.type && data == o.data; }
};

inline void PrintTo(const StoredValue& v, std::ostream* out) {
  *out << "type " << static_cast<uint32_t>(v.type) << " [";
  for (size_t i = 0; i < v.data.size() && i < 16; ++i) *out << (i ? " " : "") << int(v.data[i]);
  if (v.data.size() > 16) *out << " ... " << v.data.size() << " bytes";
  *out << "]";
}

// One value as the hive holds it; nullopt when the key or value is missing.
inline std::optional<StoredValue> ReadStored(platform::Registry& registry,
                                             platform::RegistryRoot root, const std::string& path,
                                             const std::string& name) {
  std::unique_ptr<platform::RegistryKey> key;
  if (registry.OpenKey(root, Widen(path), platform::KeyAccess::kRead, &key) !=
      platform::WinError::kSuccess)
    return std::nullopt;
  StoredValue value{platform::ValueType::kNone, {}};
  uint32_t size = 0;
  if (registry.QueryValue(*key, Widen(name), &value.type, nullptr, &size) !=
      platform::WinError::kSuccess)
    return std::nullopt;
  value.data.resize(size);
  if (registry.QueryValue(*key, Widen(name), &value.type, value.data.data(), &size) !=
      platform::WinError::kSuccess)
    return std::nullopt;
  value.data.resize(size);
  return value;
}

inline StoredValue Dword(uint32_t v) {
  StoredValue value{platform::ValueType::kDword, std::vector<uint8_t>(4)};
  PutFixed32(v, value.data.data());
  return value;
}

inline std::string SchemeKey(const char* base, int32_t scheme) {
  return std::string(base) + "\\" + std::to_string(scheme);
}

// Progress of a writer process, in memory shared with its parent: the
// number of the export call begun last and of the one finished last.
struct Progress {
  std::atomic<uint64_t> started{0};
  std::atomic<uint64_t> finished{0};
  std::atomic<uint64_t> failed{0};        // the call that failed, 0 for none
  std::atomic<int32_t> failed_result{0};  // its result
};

}  // namespace dezodi::reliability

#endif  // DEZODI_TESTS_RELIABILITY_HIVE_TEST_UTIL_H_
