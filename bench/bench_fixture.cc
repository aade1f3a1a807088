/*
 * Turns a FixtureSpec into the two data files and the registry contents that belong to them. What
 * a function looks like follows from its identifier alone (IsSwitch, IsCommon), so the files and
 * the registry agree without sharing state. Scheme numbers lead to a GUID, and the GUID to a
 * friendly name that the strings file repeats. SeedRegistry first deletes the old tree, then runs
 * the Seed helpers, each of which returns false at its first failed write. Deleting goes through
 * DeleteKeyTree, both for reseeding and for clearing the per-user store.
 */
#include "bench/bench_fixture.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/coding.h"
#include "platform/text.h"

namespace dezodi::bench {
namespace {

namespace fs = std::filesystem;
using platform::KeyAccess;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

// Options per side of a function. StringsFileText writes one LEVEL_ label for each, so the labels
// named in data.ini have a text.
constexpr int kChoices = 4;
using paths::kMakerKey;
using paths::kSchemeBase;
constexpr char kNamesKey[] = "SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes";
// Written both as the registry's FriendlyName and as the text of SCHEME_BENCH; the two must be
// equal for the third named scheme to match.
constexpr char kFriendlyName[] = "Bench balanced";

bool IsSwitch(uint32_t id) { return id % 2 == 1; }

void Line(std::string* out, const std::string& key, long long value) {
  *out += key + "=" + std::to_string(value) + "\r\n";
}

void Line(std::string* out, const std::string& key, const std::string& value) {
  *out += key + "=" + value + "\r\n";
}

// Appends the Function, Default and Command sections of one identifier. The text starts with "["
// and each later header directly follows a line end; DataFileText relies on both when it renames
// sections.
void AppendFunction(std::string* out, uint32_t id, int records) {
  const std::string n = std::to_string(id);
  *out += "[Function" + n + "]\r\n";
  Line(out, "Enable", 1);
  Line(out, "Type", IsSwitch(id) ? 2 : 1);
  // Spreads the functions over groups 1 to 6: identifier 5 gets 6, identifier 6 gets 1.
  Line(out, "Group", id % 6 + 1);
  Line(out, "Flag", IsCommon(id) ? 1 : 0);
  for (const char* side : {"AC", "DC"}) {
    // A function with one parameter has only the AC side.
    if (side[0] == 'D' && !IsSwitch(id)) break;
    Line(out, std::string(side) + "Count", kChoices);
    for (int k = 0; k < kChoices; ++k) {
      Line(out, std::string(side) + "Label" + std::to_string(k), "LEVEL_" + std::to_string(k));
      // The options are 10, 20, 30 and 40. The values seeded into the registry, 10 and 20, are
      // among them.
      Line(out, std::string(side) + "Option" + std::to_string(k), 10 * (k + 1));
    }
  }
  // Two named schemes that do not match, then the one that does; the
  // general defaults stay unused.
  *out += "\r\n[Default" + n + "]\r\n";
  const char* schemes[] = {"SCHEME_SAVER", "SCHEME_HIGH", "SCHEME_BENCH"};
  for (int i = 0; i < 3; ++i) {
    Line(out, "Scheme" + std::to_string(i), schemes[i]);
    // The first digit after Param is the scheme, the second the parameter, so Param21 is the
    // second parameter of SCHEME_BENCH. The modulo keeps the values within 0..3: SCHEME_BENCH gets
    // 3 and 0.
    Line(out, "Param" + std::to_string(i) + "0", (i + 1) % kChoices);
    Line(out, "Param" + std::to_string(i) + "1", (i + 2) % kChoices);
  }
  Line(out, "Param0", 0);
  Line(out, "Param1", 0);
  *out += "\r\n[Command" + n + "]\r\n";
  Line(out, "Count", records);
  for (int k = 0; k < records; ++k) {
    const std::string r = std::to_string(k);
    // Distinct across functions as long as `records` is at most 1000: function 3, record 2 gives
    // 3002.
    Line(out, "Id" + r, 1000LL * id + k);
    Line(out, "Param" + r + "0", k % 2);
    Line(out, "Param" + r + "1", (k + 1) % 2);
    Line(out, "Event" + r, k + 1);
    Line(out, "State" + r, k % 3);
    Line(out, "Flag" + r, k % 2);
  }
  *out += "\r\n";
}

bool CreateKey(platform::Registry& registry, RegistryRoot root, const std::string& path,
               std::unique_ptr<RegistryKey>* key) {
  return registry.CreateKey(root, Widen(path), KeyAccess::kAllAccess, key) == WinError::kSuccess;
}

bool SetBytes(platform::Registry& registry, RegistryKey& key, const char* name, ValueType type,
              const void* data, size_t size) {
  return registry.SetValue(key, Widen(name), type, static_cast<const uint8_t*>(data),
                           static_cast<uint32_t>(size)) == WinError::kSuccess;
}

bool SetString(platform::Registry& registry, RegistryKey& key, const char* name,
               const std::string& text) {
  std::vector<uint8_t> bytes;
  // The terminating zero is part of the stored string, so it counts in the value's size.
  AppendUtf16Le(Widen(text) + ZELCHAR(0), &bytes);
  return SetBytes(registry, key, name, ValueType::kString, bytes.data(), bytes.size());
}

bool SetDword(platform::Registry& registry, RegistryKey& key, const std::string& name,
              uint32_t value) {
  uint8_t bytes[4];
  PutFixed32(value, bytes);
  return SetBytes(registry, key, name.c_str(), ValueType::kDword, bytes, 4);
}

// Writes both halves of the lookup: scheme number to GUID, then GUID to friendly name. `key` is
// reused, and the order of the && chain ensures that each value goes into the key created just
// before it.
bool SeedScheme(platform::Registry& registry, int32_t scheme) {
  std::unique_ptr<RegistryKey> key;
  const std::string guid = SchemeGuid(scheme);
  return CreateKey(registry, RegistryRoot::kLocalMachine,
                   std::string(kSchemeBase) + "\\" + std::to_string(scheme), &key) &&
         SetString(registry, *key, "SchemeGUID", guid) &&
         CreateKey(registry, RegistryRoot::kLocalMachine, std::string(kNamesKey) + "\\" + guid,
                   &key) &&
         SetString(registry, *key, "FriendlyName", kFriendlyName);
}

bool SeedStoredList(platform::Registry& registry) {
  std::vector<tag_ZELCOMMAND> records(kStoredListRecords);
  for (int i = 0; i < kStoredListRecords; ++i) {
    tag_ZELCOMMAND& r = records[i];
    // Members not set below are stored as zero, since the whole struct is written out as bytes.
    r = tag_ZELCOMMAND{};
    r.Size = sizeof(tag_ZELCOMMAND);
    // Identifiers run from 5000 to 5099.
    r.Id = 5000 + static_cast<uint32_t>(i);
    r.Param0 = static_cast<uint32_t>(i);
    r.Event = 1;
  }
  std::unique_ptr<RegistryKey> key;
  return CreateKey(registry, RegistryRoot::kLocalMachine,
                   std::string(kSchemeBase) + "\\" + std::to_string(kStoredListScheme), &key) &&
         SetBytes(registry, *key, "cmd", ValueType::kBinary, records.data(),
                  records.size() * sizeof(tag_ZELCOMMAND));
}

// Other schemes' stored values in both hives, as a registry that has been
// used for a while holds them.
bool SeedExtraSchemes(platform::Registry& registry, const FixtureSpec& spec) {
  for (int s = 0; s < spec.extra_schemes; ++s) {
    const std::string scheme = std::to_string(kExtraSchemeBase + s);
    for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
      const std::string base =
          (root == RegistryRoot::kLocalMachine ? std::string(kSchemeBase) : kPolicyBase) + "\\" +
          scheme;
      // Two hives, so 10 extra schemes with 5 keys each make 100 function keys.
      for (int k = 1; k <= spec.keys_per_scheme; ++k) {
        std::unique_ptr<RegistryKey> key;
        if (!CreateKey(registry, root, base + "\\func" + std::to_string(k), &key) ||
            !SetDword(registry, *key, "param0", 10))
          return false;
      }
    }
  }
  return true;
}

// Scheme keys 4..spec.schemes (1-3 are the workloads' own).
bool SeedSchemes(platform::Registry& registry, const FixtureSpec& spec) {
  // Adds nothing when spec.schemes is 3 or less; with 6 it seeds 4, 5 and 6.
  for (int32_t scheme = kStoredParamScheme + 1; scheme <= spec.schemes; ++scheme)
    if (!SeedScheme(registry, scheme)) return false;
  return true;
}

bool SeedStoredParameters(platform::Registry& registry, const FixtureSpec& spec) {
  for (uint32_t id = 1; id <= static_cast<uint32_t>(spec.functions); ++id) {
    // Common values would be found for every scheme, also by generation.
    if (IsCommon(id)) continue;
    const std::string path = std::string(kSchemeBase) + "\\" + std::to_string(kStoredParamScheme) +
                             "\\func" + std::to_string(id);
    std::unique_ptr<RegistryKey> key;
    if (!CreateKey(registry, RegistryRoot::kLocalMachine, path, &key)) return false;
    // For 64 functions, 8 are common and skipped; the 32 odd ones get two values and the other 24
    // one, 88 in all.
    for (int k = 0; k < ParameterCountOf(id); ++k)
      if (!SetDword(registry, *key, "param" + std::to_string(k), 20)) return false;
  }
  return true;
}

}  // namespace

// Pads the number to the 12 digits of the last group: scheme 10 ends in 000000000010. An int32_t
// has at most 11 characters, sign included, so the padding length cannot wrap.
std::string SchemeGuid(int32_t scheme) {
  std::string tail = std::to_string(scheme);
  return "6b2d0f3a-1c44-4e5b-9a7d-" + std::string(12 - tail.size(), '0') + tail;
}

// Serves as directory name and as cache key, so a new spec field that changes the data must show
// up here, or two specs would share one fixture. Defaults are left out: 64 functions give "n64",
// and 128 functions with 8 records and 10 extra schemes of 5 keys give "n128r8x10k5".
std::string FixtureSpec::Name() const {
  std::string name = "n" + std::to_string(functions);
  if (records != kCommandRecords) name += "r" + std::to_string(records);
  if (schemes > 0) name += "s" + std::to_string(schemes);
  if (extra_schemes > 0)
    name += "x" + std::to_string(extra_schemes) + "k" + std::to_string(keys_per_scheme);
  if (data_file_bytes > 0) name += "b" + std::to_string(data_file_bytes);
  if (!variant.empty()) name += "-" + variant;
  return name;
}

int ParameterCountOf(uint32_t id) { return IsSwitch(id) ? 2 : 1; }

bool IsCommon(uint32_t id) { return id % 8 == 0; }

std::string DataFileText(const FixtureSpec& spec) {
  std::string out = "; Generated for the benchmarks: " + std::to_string(spec.functions) +
                    " functions, " + std::to_string(spec.records) +
                    " command records each.\r\n\r\n";
  for (uint32_t id = 1; id <= static_cast<uint32_t>(spec.functions); ++id)
    AppendFunction(&out, id, spec.records);
  // Sections the library never asks for (no function lists them), but the
  // file is parsed, indexed and kept with them.
  std::string unused;
  // Adds whole blocks until the size is reached, so the file can overshoot by part of a block; a
  // size of 0 adds none. Identifiers from 100000 keep the padding apart from the real functions.
  for (uint32_t id = 100000; out.size() < spec.data_file_bytes; ++id) {
    unused.clear();
    AppendFunction(&unused, id, spec.records);
    // Renames the second and third headers, for example [Default100000] to [UnusedDefault100000].
    // The search goes on behind the bracket just handled, so no header is renamed twice.
    for (size_t at = unused.find("\r\n["); at != std::string::npos;
         at = unused.find("\r\n[", at + 3))
      unused.insert(at + 3, "Unused");
    // The first header has no line end before it and is missed by the loop; its bracket is dropped
    // and written again with the prefix.
    out += "[Unused" + unused.substr(1);
  }
  return out;
}

std::string StringsFileText(const FixtureSpec& spec) {
  std::string out = "[Function]\r\n";
  for (int id = 1; id <= spec.functions; ++id)
    Line(&out, "FunctionName" + std::to_string(id), "Function number " + std::to_string(id));
  out += "\r\n[Label]\r\n";
  for (int k = 0; k < kChoices; ++k)
    Line(&out, "LEVEL_" + std::to_string(k), "Level " + std::to_string(k));
  out += "\r\n[Scheme]\r\n";
  Line(&out, "SCHEME_SAVER", "Power saver");
  Line(&out, "SCHEME_HIGH", "High performance");
  Line(&out, "SCHEME_BENCH", kFriendlyName);
  return out;
}

std::string SectionsFileText(int sections) {
  std::string out;
  for (int i = 0; i < sections; ++i) {
    out += "[Section" + std::to_string(i) + "]\r\n";
    // Each value tells where it came from: Key5 of Section3 is 305.
    for (int k = 0; k < 8; ++k) Line(&out, "Key" + std::to_string(k), 100LL * i + k);
    Line(&out, "Name", "\"Text of section " + std::to_string(i) + "\"");
    out += "\r\n";
  }
  return out;
}

bool WriteSettledFile(const fs::path& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  {
    // The block closes the stream before the file is dated. Buffered data written at a later close
    // would set the modification time back to now.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // A stream that could not be opened fails here too, which also covers a directory that could
    // not be created.
    if (!file.write(text.data(), static_cast<std::streamsize>(text.size()))) return false;
  }
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1), ec);
  return !ec;
}

bool WriteLibraryDirectory(const fs::path& dir, const FixtureSpec& spec) {
  return WriteSettledFile(dir / "data" / "data.ini", DataFileText(spec)) &&
         WriteSettledFile(dir / "en-US" / "ZELStrings.ini", StringsFileText(spec));
}

// Works depth first: the children go before the key itself, which is then deleted through its
// parent.
void DeleteKeyTree(platform::Registry& registry, RegistryRoot root, const ZELString& path) {
  std::unique_ptr<RegistryKey> key;
  if (registry.OpenKey(root, path, KeyAccess::kAllAccess, &key) != WinError::kSuccess) return;
  for (;;) {
    ZELString name;
    // Index 0 each time, because deleting a child moves the next one to the front.
    if (platform::EnumKeyName(registry, *key, 0, 256, &name) != WinError::kSuccess) break;
    const ZELString child = path + ZELCHAR('\\') + name;
    DeleteKeyTree(registry, root, child);
    // A child that cannot be deleted would be enumerated again forever.
    std::unique_ptr<RegistryKey> still;
    // Giving up leaves this key in place as well, so each caller up the recursion finds its child
    // still there and stops too.
    if (registry.OpenKey(root, child, KeyAccess::kRead, &still) == WinError::kSuccess) return;
  }
  // Closes the key before it is deleted; Windows keeps a deleted key until its last handle is
  // closed.
  key.reset();
  const size_t slash = path.rfind(ZELCHAR('\\'));
  // For "A\B\C" the parent is "A\B" and the name "C". A path without a backslash has the hive's
  // root, the empty path, as its parent.
  const ZELString parent_path = slash == ZELString::npos ? ZELString() : path.substr(0, slash);
  const ZELString name_in_parent = slash == ZELString::npos ? path : path.substr(slash + 1);
  std::unique_ptr<RegistryKey> parent;
  if (registry.OpenKey(root, parent_path, KeyAccess::kAllAccess, &parent) == WinError::kSuccess)
    registry.DeleteKey(*parent, name_in_parent);
}

bool SeedActiveScheme(platform::Registry& registry, const FixtureSpec& spec) {
  // Scheme keys enumerate by name ("1", "10", "100", "11", ...): the last
  // one is the greatest name.
  std::vector<std::string> names;
  for (int32_t scheme = 1; scheme <= std::max(spec.schemes, kStoredParamScheme); ++scheme)
    names.push_back(std::to_string(scheme));
  // Compares as text, not as numbers: with 12 schemes the last is "9", with 100 it is "99".
  const std::string last = *std::max_element(names.begin(), names.end());
  std::unique_ptr<RegistryKey> key;
  return CreateKey(registry, RegistryRoot::kLocalMachine, kNamesKey, &key) &&
         SetString(registry, *key, "ActivePowerScheme", SchemeGuid(std::stoi(last)));
}

void DeleteGeneratedUserStore(platform::Registry& registry) {
  const ZELString base = Widen(kPolicyBase);
  // Names are collected first and deleted after the enumeration, since deleting during it would
  // shift the indexes and skip keys.
  std::vector<ZELString> doomed;
  {
    std::unique_ptr<RegistryKey> key;
    if (registry.OpenKey(RegistryRoot::kCurrentUser, base, KeyAccess::kRead, &key) !=
        WinError::kSuccess)
      return;
    const ZELString generated = Widen(std::to_string(kGenerateScheme));
    ZELCHAR name[256];
    for (uint32_t index = 0;; ++index) {
      // Buffer size on the way in, name length on the way out, so it is set again for each key.
      uint32_t chars = 256;
      if (registry.EnumKey(*key, index, name, &chars) != WinError::kSuccess) break;
      ZELString child(name, chars);
      // The scheme key must match in full, so "1" goes but "10" stays; "func" only has to be the
      // start of the name.
      if (child == generated || child.rfind(Widen("func"), 0) == 0) doomed.push_back(child);
    }
  }
  for (const ZELString& child : doomed)
    DeleteKeyTree(registry, RegistryRoot::kCurrentUser, base + ZELCHAR('\\') + child);
}

bool SeedRegistry(platform::Registry& registry, const FixtureSpec& spec) {
  registry.BeginAtomicScope();
  // A registry kept between runs (Windows) starts from nothing of ours.
  for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser})
    DeleteKeyTree(registry, root, Widen(kMakerKey));
  // The chain stops at the first failure, yet control still reaches EndAtomicScope, so the scope
  // is closed either way.
  bool ok = SeedScheme(registry, kGenerateScheme) && SeedScheme(registry, kStoredListScheme) &&
            SeedScheme(registry, kStoredParamScheme) && SeedStoredList(registry) &&
            SeedStoredParameters(registry, spec) && SeedSchemes(registry, spec) &&
            (spec.schemes == 0 || SeedActiveScheme(registry, spec)) &&
            SeedExtraSchemes(registry, spec);
  registry.EndAtomicScope();
  return ok;
}

}  // namespace dezodi::bench
