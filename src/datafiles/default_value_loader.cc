#include "datafiles/default_value_loader.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "datafiles/call_memo.h"
#include "datafiles/data_file_locator.h"
#include "datafiles/data_file_vocabulary.h"
#include "datafiles/friendly_name.h"
#include "datafiles/guid_text.h"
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

ZELString Numbered(const char* prefix, int32_t n) { return Widen(prefix) + FormatInt(n); }

ZELString Numbered(const char* prefix, int32_t n, int32_t m) {
  return Numbered(prefix, n) + FormatInt(m);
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
  CallMemo* memo = CallMemo::For(platform);
  if (!memo) return ReadSchemeName(platform, scheme, friendly_name);
  for (const CallMemo::SchemeIdentity& known : memo->schemes) {
    if (known.scheme != scheme) continue;
    if (known.found) *friendly_name = known.friendly_name;
    return known.found;
  }
  CallMemo::SchemeIdentity identity{scheme, false, ZELString()};
  identity.found = ReadSchemeName(platform, scheme, &identity.friendly_name);
  memo->schemes.push_back(identity);
  if (identity.found) *friendly_name = identity.friendly_name;
  return identity.found;
}

// Reads one request's keys; made afresh for each ReadDefaultValues call.
class DefaultsReader {
 public:
  DefaultsReader(platform::ProfileReader& profile, const ZELString& file, uint32_t id)
      : profile_(profile),
        file_(file),
        defaults_(Numbered(kDefaultSection, static_cast<int32_t>(id))),
        definition_(Numbered(kFunctionSection, static_cast<int32_t>(id))) {}

  int32_t Int(const ZELString& key, int32_t default_value) const {
    return static_cast<int32_t>(profile_.ReadProfileInt(defaults_, key, default_value, file_));
  }

  ZELString Text(const ZELString& key) const {
    return ReadProfileText256(profile_, defaults_, key, Widen(kEndOfList), file_);
  }

  // The option value at choice `position` of parameter `parameter`: the AC
  // options for parameter 0, the DC options for every later one. A position
  // that names no option gives 999.
  uint32_t OptionAt(int32_t parameter, int32_t position) const {
    return profile_.ReadProfileInt(definition_,
                                   Numbered(parameter == 0 ? kAcOptionKey : kDcOptionKey, position),
                                   kNoOption, file_);
  }

 private:
  platform::ProfileReader& profile_;
  const ZELString& file_;
  const ZELString defaults_;
  const ZELString definition_;
};

}  // namespace

CZELDefaultValueLoader::CZELDefaultValueLoader(platform::Platform& platform)
    : platform_(platform) {}

CZELDefaultValueLoader::~CZELDefaultValueLoader() = default;

int32_t CZELDefaultValueLoader::ReadDefaultValues(uint32_t id, int32_t scheme, int32_t count,
                                                  ZELValueArray& values) {
  ZELString library_dir;
  const ZELString file =
      ResolveDataFilePath(platform_, kDefaultFileEntry, Widen(kDefaultFileBuiltin), &library_dir);
  const ZELString strings_file = LocateStringsFile(platform_, library_dir);
  values.clear();
  values.shrink_to_fit();

  // Read before any key, so a scheme whose name cannot be had gets no
  // defaults at all, not even from an OS scheme entry.
  ZELString friendly_name;
  if (!SchemeName(platform_, scheme, &friendly_name)) return 0;

  DefaultsReader reader(platform_.profile(), file, id);

  // OS scheme entries: the first entry naming the scheme gives both
  // parameters, whatever the function's parameter count.
  for (int32_t j = 0; j < kOsSchemeEntries; ++j) {
    if (reader.Int(Numbered(kOsSchemeKey, j), kNoScheme) != scheme) continue;
    for (int32_t k = 0; k < 2; ++k)
      values.push_back(reader.OptionAt(k, reader.Int(Numbered(kOsParamKey, j, k), 0)));
    return 1;
  }

  // Named schemes: matched by the localised name against the friendly name,
  // compared as the platform compares names.
  for (int32_t i = 0; i < kNamedSchemes; ++i) {
    const ZELString scheme_key = reader.Text(Numbered(kSchemeKey, i));
    if (scheme_key == Widen(kEndOfList)) break;
    const ZELString localised = ReadProfileText256(platform_.profile(), Widen(kSchemeSection),
                                                   scheme_key, Widen(kEndOfList), strings_file);
    if (!platform_.collation().Equal(localised, friendly_name)) continue;
    for (int32_t j = 0; j < count; ++j)
      values.push_back(reader.OptionAt(j, reader.Int(Numbered(kParamKey, i, j), kNoPosition)));
    return 1;
  }

  // General defaults: a missing position fails the request but still yields
  // a value for every parameter.
  int32_t result = 1;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t position = reader.Int(Numbered(kParamKey, j), kNoPosition);
    if (position == kNoPosition) result = 0;
    values.push_back(reader.OptionAt(j, position));
  }
  return result;
}

}  // namespace dezodi
