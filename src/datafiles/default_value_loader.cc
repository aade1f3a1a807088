#include "datafiles/default_value_loader.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "datafiles/data_file_locator.h"
#include "datafiles/data_file_vocabulary.h"
#include "datafiles/friendly_name.h"
#include "datafiles/guid_text.h"
#include "datafiles/wide_names.h"
#include "platform/text.h"
#include "registry/scheme_identity.h"

namespace dezodi {
namespace {

constexpr uint32_t kGuidTextChars = 512;
using namespace vocabulary;
constexpr int32_t kNoPosition = kNone;
constexpr int32_t kNoOption = kNone;
constexpr int32_t kOsSchemeEntries = kSchemeEntries;
constexpr int32_t kNamedSchemes = kSchemeEntries;

// The entry keys every request reads whatever its function: made once.
struct EntryNames {
  ZELString os_scheme[kOsSchemeEntries];    // "OSScheme<j>"
  ZELString os_param[kOsSchemeEntries][2];  // "OSParam<j><k>"
  ZELString scheme[kNamedSchemes];          // "Scheme<i>"
};

EntryNames MakeEntryNames() {
  const WideNames& names = WideDataFileNames();
  EntryNames entries;
  KeyName key;
  for (int32_t j = 0; j < kOsSchemeEntries; ++j) {
    entries.os_scheme[j] = key.Of(names.os_scheme_key, j);
    for (int32_t k = 0; k < 2; ++k) entries.os_param[j][k] = key.Of(names.os_param_key, j, k);
  }
  for (int32_t i = 0; i < kNamedSchemes; ++i) entries.scheme[i] = key.Of(names.scheme_key, i);
  return entries;
}

const EntryNames& Entries() {
  static const EntryNames entries = MakeEntryNames();
  return entries;
}

// The scheme's friendly name by way of its GUID, or false when either cannot
// be had.
bool ReadSchemeName(platform::Platform& platform, int32_t scheme, ZELString* friendly_name) {
  ZELCHAR guid_text[kGuidTextChars] = {};
  uint32_t capacity = kGuidTextChars;
  if (!GetSchemeGUID(platform.registry(), guid_text, &capacity, scheme)) return false;
  platform::Guid guid;
  if (!ParseGuidText(FromBuffer(guid_text, std::min(capacity, kGuidTextChars)), &guid))
    return false;
  return ReadFriendlyName(platform.power(), guid, friendly_name);
}

// The same, once per export call: every function of a generation asks.
bool SchemeName(platform::Platform& platform, int32_t scheme, ZELString* friendly_name) {
  platform::CallMemo* memo = platform.call_memo();
  if (!memo) return ReadSchemeName(platform, scheme, friendly_name);
  for (const platform::CallMemo::SchemeIdentity& known : memo->schemes) {
    if (known.scheme != scheme) continue;
    if (known.found) *friendly_name = known.friendly_name;
    return known.found;
  }
  platform::CallMemo::SchemeIdentity identity{scheme, false, ZELString()};
  identity.found = ReadSchemeName(platform, scheme, &identity.friendly_name);
  memo->schemes.push_back(identity);
  if (identity.found) *friendly_name = identity.friendly_name;
  return identity.found;
}

}  // namespace

CZELDefaultValueLoader::CZELDefaultValueLoader(platform::Platform& platform)
    : platform_(platform) {}

CZELDefaultValueLoader::~CZELDefaultValueLoader() = default;

int32_t CZELDefaultValueLoader::ReadDefaultValues(uint32_t id, int32_t scheme, int32_t count,
                                                  ZELValueArray& values) {
  const WideNames& names = WideDataFileNames();
  ResolveDataFilePath(platform_, kDefaultFileEntry, names.default_file_builtin, &file_,
                      &library_dir_);
  LocateStringsFile(platform_, library_dir_, &strings_file_);
  // Emptied, not shrunk: a caller that reuses its array keeps the storage.
  values.clear();

  // Read before any key, so a scheme whose name cannot be had gets no
  // defaults at all, not even from an OS scheme entry.
  if (!SchemeName(platform_, scheme, &friendly_name_)) return 0;

  defaults_section_.Of(names.default_section, static_cast<int32_t>(id));
  definition_section_.Of(names.function_section, static_cast<int32_t>(id));

  // OS scheme entries: the first entry naming the scheme gives both
  // parameters, whatever the function's parameter count.
  const EntryNames& entries = Entries();
  for (int32_t j = 0; j < kOsSchemeEntries; ++j) {
    if (Int(entries.os_scheme[j], kNoScheme) != scheme) continue;
    for (int32_t k = 0; k < 2; ++k) values.push_back(OptionAt(k, Int(entries.os_param[j][k], 0)));
    return 1;
  }

  // Named schemes: matched by the localised name against the friendly name,
  // compared as the platform compares names.
  platform::ProfileReader& profile = platform_.profile();
  for (int32_t i = 0; i < kNamedSchemes; ++i) {
    ReadProfileText256(profile, defaults_section_.name(), entries.scheme[i], names.end_of_list,
                       file_, &scheme_key_);
    if (scheme_key_ == names.end_of_list) break;
    ReadProfileText256(profile, names.scheme_section, scheme_key_, names.end_of_list, strings_file_,
                       &localised_);
    if (!platform_.collation().Equal(localised_, friendly_name_)) continue;
    for (int32_t j = 0; j < count; ++j)
      values.push_back(OptionAt(j, Int(key_.Of(names.param_key, i, j), kNoPosition)));
    return 1;
  }

  // General defaults: a missing position fails the request but still yields
  // a value for every parameter.
  int32_t result = 1;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t position = Int(key_.Of(names.param_key, j), kNoPosition);
    if (position == kNoPosition) result = 0;
    values.push_back(OptionAt(j, position));
  }
  return result;
}

int32_t CZELDefaultValueLoader::Int(const ZELString& key, int32_t default_value) {
  return static_cast<int32_t>(
      platform_.profile().ReadProfileInt(defaults_section_.name(), key, default_value, file_));
}

// The AC options for parameter 0, the DC options for every later one.
uint32_t CZELDefaultValueLoader::OptionAt(int32_t parameter, int32_t position) {
  const WideNames& names = WideDataFileNames();
  return platform_.profile().ReadProfileInt(
      definition_section_.name(),
      key_.Of(parameter == 0 ? names.ac_option_key : names.dc_option_key, position), kNoOption,
      file_);
}

}  // namespace dezodi
