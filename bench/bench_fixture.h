// Generated data sets for the benchmarks: a library directory holding N
// power functions (data files beside the library, strings in en-US) and the
// registry state the workloads start from. Portable: the native benchmarks
// and the Windows bench host build the same fixture.
#ifndef DEZODI_BENCH_BENCH_FIXTURE_H_
#define DEZODI_BENCH_BENCH_FIXTURE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "dezodi/dezodi.h"
#include "platform/registry.h"
#include "registry/registry_paths.h"

namespace dezodi::bench {

// Scheme numbers of the workloads. Every scheme has a GUID whose friendly
// name matches the third named scheme of each default section, so defaults
// come through the named-scheme search after two misses.
inline constexpr int32_t kGenerateScheme = 1;     // W1, W4 fallback, W4 set
inline constexpr int32_t kStoredListScheme = 2;   // W2: machine-wide list
inline constexpr int32_t kStoredParamScheme = 3;  // W4: machine-wide values
inline constexpr int kStoredListRecords = 100;
using paths::kPolicyBase;
inline constexpr int kCommandRecords = 4;  // R: records per function

struct FixtureSpec {
  int functions = 64;  // N, identifiers 1..N
  int records = kCommandRecords;
  // Scheme keys 1..schemes, each with its GUID; the operating system's
  // active scheme is the one enumerated last (0: no active scheme set).
  int schemes = 0;
  // Schemes kExtraSchemeBase.. holding `keys_per_scheme` function keys with
  // a value each, in both hives: a registry grown by other data.
  int extra_schemes = 0;
  int keys_per_scheme = 0;
  // data.ini padded with sections nobody reads up to about this size.
  size_t data_file_bytes = 0;
  // Tells apart fixtures of the same data that workloads change differently.
  std::string variant;

  // A directory name that differs for every spec.
  std::string Name() const;
};

inline constexpr int32_t kExtraSchemeBase = 1000;

// The GUID of scheme `scheme`: distinct per scheme, lower case as the
// friendly-name key wants it.
std::string SchemeGuid(int32_t scheme);

// Odd identifiers are switch power status functions (two parameters), even
// ones select on/off; every eighth has parameters common to all schemes.
int ParameterCountOf(uint32_t id);
bool IsCommon(uint32_t id);

// The texts of the data files.
std::string DataFileText(const FixtureSpec& spec);
std::string StringsFileText(const FixtureSpec& spec);

// A profile file of `sections` sections "Section<i>" with keys "Key0".."Key7"
// (integers) and "Name" (text), for the profile reader workload.
std::string SectionsFileText(int sections);

// Writes `text` to `path` and dates the file an hour back: the profile
// reader keeps a parsed file only once its modification time has settled,
// as shipped data files have.
bool WriteSettledFile(const std::filesystem::path& path, const std::string& text);

// <dir>/data/data.ini and <dir>/en-US/ZELStrings.ini.
bool WriteLibraryDirectory(const std::filesystem::path& dir, const FixtureSpec& spec);

// The registry state every workload starts from: scheme GUIDs and the
// operating system's friendly names, a stored list of kStoredListRecords
// records for kStoredListScheme and stored values of every per-scheme
// function for kStoredParamScheme in the machine-wide store. Nothing per
// user, nothing common.
bool SeedRegistry(platform::Registry& registry, const FixtureSpec& spec);

// Sets the operating system's active scheme to the scheme key of `spec`
// that enumerates last; the seed does this when spec.schemes > 0.
bool SeedActiveScheme(platform::Registry& registry, const FixtureSpec& spec);

// Deletes what a generation of kGenerateScheme stores per user (its scheme
// key and the common function keys), leaving other schemes alone.
void DeleteGeneratedUserStore(platform::Registry& registry);

// Deletes the key `path` of `root` with every key below it; nothing when it
// does not exist.
void DeleteKeyTree(platform::Registry& registry, platform::RegistryRoot root,
                   const ZELString& path);

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_BENCH_FIXTURE_H_
