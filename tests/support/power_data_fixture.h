// A fake platform laid out as the shipped library finds its data: the data
// file at C:\Tools\data\data.ini, the strings at C:\Tools\en-US, schemes with
// GUIDs in the machine-wide store and friendly names from the power library.
// Header-only: shared by the function and command suites.
#ifndef DEZODI_TESTS_SUPPORT_POWER_DATA_FIXTURE_H_
#define DEZODI_TESTS_SUPPORT_POWER_DATA_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "registry/registry_paths.h"
#include "support/fake_platform.h"

namespace dezodi::testing {

inline constexpr char kDataFile[] = "C:\\Tools\\data\\data.ini";
inline constexpr char kStringsFile[] = "C:\\Tools\\en-US\\ZELStrings.ini";
inline constexpr char kBalancedGuid[] = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr char kSaverGuid[] = "a1841308-3541-4fab-bc81-f71556f20b4a";

class PowerDataFixture : public ::testing::Test {
 protected:
  using Root = platform::RegistryRoot;

  void PutData(const std::string& ini) { platform_.files().Put(kDataFile, ini); }
  void PutStrings(const std::string& ini) { platform_.files().Put(kStringsFile, ini); }

  // Scheme `scheme` stands for the OS scheme `guid`, which the OS calls `name`.
  void AddScheme(int32_t scheme, const std::string& guid, const std::string& name) {
    registry().PutString(Root::kLocalMachine, MachineKey(std::to_string(scheme)), "SchemeGUID",
                         guid);
    platform_.fake_power().names[guid] = name;
  }

  // Keys below the machine-wide scheme store and the per-user policy store;
  // "" is the base key itself.
  static std::string MachineKey(const std::string& below) {
    return below.empty() ? paths::kSchemeBase : std::string(paths::kSchemeBase) + "\\" + below;
  }
  static std::string UserKey(const std::string& below) {
    return below.empty() ? paths::kPolicyBase : std::string(paths::kPolicyBase) + "\\" + below;
  }

  // Writes "param0".. as the store does, into the key below the base.
  void PutParams(Root root, const std::string& below, const std::vector<uint32_t>& values) {
    const std::string key = root == Root::kLocalMachine ? MachineKey(below) : UserKey(below);
    for (size_t k = 0; k < values.size(); ++k)
      registry().PutDword(root, key, "param" + std::to_string(k), values[k]);
  }

  // "param0", "param1", ... of the key up to the first one missing.
  std::vector<uint32_t> Params(Root root, const std::string& below) {
    const std::string key = root == Root::kLocalMachine ? MachineKey(below) : UserKey(below);
    std::vector<uint32_t> values;
    uint32_t value = 0;
    while (registry().GetDword(root, key, "param" + std::to_string(values.size()), &value))
      values.push_back(value);
    return values;
  }

  FakeRegistry& registry() { return platform_.fake_registry(); }

  FakePlatform platform_;
};

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_SUPPORT_POWER_DATA_FIXTURE_H_
