// The fixed yardstick of the generation workload: the least registry work
// one generation of N functions can do on these hives, written directly on
// the POSIX hive layer with every name prepared. It does not follow what
// the library calls: it is what any implementation must at least do.
//
// Machine hive, one read transaction: the scheme key resolved once, the
// stored list looked for (a miss), the scheme's GUID read, the friendly-name
// key resolved and its name read, and per function one child lookup (the
// machine-wide values, a miss). User hive, one write transaction: the
// policy key resolved or created once, per function one key inserted and
// one value written per parameter, the list written, one commit. Every
// value is written as the library writes it into a key it has just made:
// without looking for the key again (the key was found or made in the same
// transaction). Both hives are opened by the hive layer itself (HiveDb), so
// they commit as the library's hives commit.
//
// Steady (defaults already stored, every call after a host's first): the
// same machine hive work; in the user hive, one write transaction: the
// policy key resolved once, per function one key found and the defaults
// written again (with nothing machine-wide, every call falls back to the
// defaults and stores them), the list written, one commit.
#ifndef DEZODI_BENCH_REGISTRY_LIMIT_H_
#define DEZODI_BENCH_REGISTRY_LIMIT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_fixture.h"
#include "dezodi/dezodi.h"

namespace dezodi::platform {
class HiveDb;
}

namespace dezodi::bench {

class RegistryLimit {
 public:
  // Opens the fixture's two hives; both must exist (seeded).
  RegistryLimit(const std::string& registry_dir, const FixtureSpec& spec, bool steady = false);
  ~RegistryLimit();
  RegistryLimit(const RegistryLimit&) = delete;
  RegistryLimit& operator=(const RegistryLimit&) = delete;

  bool ok() const { return machine_ && user_; }
  // One generation's registry work; false when a step failed.
  bool Run();
  // SQLite statements of the last Run.
  int statements() const { return statements_; }

 private:
  struct Name {
    ZELString name;
    ZELString fold;
  };
  struct Function {
    Name key;
    bool common;
    int parameters;
  };

  bool ResolveMachine(const std::vector<Name>& path, int64_t* key);
  // The user hive's part, from nothing stored or with the defaults stored.
  bool WriteGeneration(const uint8_t* value, int64_t* list_key);
  bool RewriteStored(const uint8_t* value, int64_t* list_key);

  std::unique_ptr<platform::HiveDb> machine_;
  std::unique_ptr<platform::HiveDb> user_;
  std::vector<Name> scheme_path_;  // machine: ...\PowerSchemes\<scheme>
  std::vector<Name> names_path_;   // machine: ...\PowerSchemes\<guid>
  std::vector<Name> policy_path_;  // user: ...\PowerPolicies\<scheme>
  Name cmd_, guid_value_, friendly_value_;
  std::vector<Name> params_;
  std::vector<Function> functions_;
  std::vector<uint8_t> list_;
  bool steady_;
  int statements_ = 0;
};

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_REGISTRY_LIMIT_H_
