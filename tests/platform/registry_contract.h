// The rules every platform::Registry keeps, as one value-parameterized
// suite: each implementation (the in-memory fake, the POSIX hives, the real
// registry under Wine) instantiates it with a factory.
//
//   INSTANTIATE_TEST_SUITE_P(Fake, RegistryContract,
//                            ::testing::Values(RegistryContractTarget{...}),
//                            RegistryContractTargetName);
//
// The suite works below one scratch key, creates it itself and deletes its
// whole tree at the end, so it can run against a live registry. Only what
// Windows itself does is asserted here; rules of one backend belong in that
// backend's own test file.
#ifndef DEZODI_TESTS_PLATFORM_REGISTRY_CONTRACT_H_
#define DEZODI_TESTS_PLATFORM_REGISTRY_CONTRACT_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace dezodi::testing {

struct RegistryContractTarget {
  // Letters and digits: it becomes part of the test names.
  std::string name;
  // A registry to test, called once per test (after the target's own
  // preparation, e.g. a fresh hive directory).
  std::function<std::unique_ptr<platform::Registry>()> make;
  platform::RegistryRoot root = platform::RegistryRoot::kCurrentUser;
  // The scratch key below `root`, UTF-8 with '\' separators.
  std::string scratch = "Software\\DezodiContract";
  // Windows sorts subkeys by their upper-cased names, so '[' and '_' come
  // after the letters. Wine sorts by lower case (before the letters): set
  // false there.
  bool upper_case_order = true;
  // Each test's steps run inside one atomic scope, as an export call's do
  // (where a backend keeps what it learns within a transaction).
  bool in_one_scope = false;
  // Called before `make` in every test and after the test's registry is
  // gone (e.g. to make and remove a temporary directory). May be empty.
  std::function<void()> set_up;
  std::function<void()> tear_down;
};

// Test names and failure messages show the target's name only.
inline void PrintTo(const RegistryContractTarget& target, std::ostream* out) {
  *out << target.name;
}

std::string RegistryContractTargetName(
    const ::testing::TestParamInfo<RegistryContractTarget>& info);

class RegistryContract : public ::testing::TestWithParam<RegistryContractTarget> {
 protected:
  void SetUp() override;
  void TearDown() override;

  platform::Registry& registry() { return *registry_; }
  platform::RegistryKey& scratch() { return *scratch_; }
  platform::RegistryRoot root() const { return GetParam().root; }

  // `sub` below the scratch key ("" is the scratch key itself).
  ZELString Path(const std::string& sub) const;
  platform::WinError Create(const std::string& sub, platform::KeyAccess access,
                            std::unique_ptr<platform::RegistryKey>* key);
  platform::WinError Open(const std::string& sub, platform::KeyAccess access,
                          std::unique_ptr<platform::RegistryKey>* key);
  // As Create/Open, failing the test (and returning null) on an error.
  std::unique_ptr<platform::RegistryKey> MustCreate(
      const std::string& sub, platform::KeyAccess access = platform::KeyAccess::kAllAccess);
  std::unique_ptr<platform::RegistryKey> MustOpen(
      const std::string& sub, platform::KeyAccess access = platform::KeyAccess::kAllAccess);
  bool Exists(const std::string& sub);

  // The subkey names of `key` (UTF-8) in enumeration order.
  std::vector<std::string> Children(platform::RegistryKey& key);
  std::vector<std::string> Children(const std::string& sub);
  // Every key below `sub`, as paths relative to it, sorted.
  std::vector<std::string> Tree(const std::string& sub);

  platform::WinError Set(platform::RegistryKey& key, const std::string& name,
                         platform::ValueType type, const std::vector<uint8_t>& bytes);
  platform::WinError SetDword(platform::RegistryKey& key, const std::string& name, uint32_t value);
  // Reads the whole value; false when it cannot be read.
  bool Get(platform::RegistryKey& key, const std::string& name, platform::ValueType* type,
           std::vector<uint8_t>* bytes);

 private:
  void DeleteTree(platform::RegistryKey& parent, const ZELString& name);

  std::unique_ptr<platform::Registry> registry_;
  std::unique_ptr<platform::RegistryKey> scratch_;
};

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_PLATFORM_REGISTRY_CONTRACT_H_
