#include "datafiles/default_value_loader.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "datafiles/call_memo.h"
#include "datafiles/data_file_locator.h"
#include "datafiles/guid_text.h"
#include "platform/text.h"
#include "registry/scheme_identity.h"

namespace dezodi {
namespace {

constexpr uint32_t kGuidTextChars = 512;
constexpr uint32_t kFriendlyNameBytes = 512;
constexpr uint32_t kFriendlyNameMaxChars = 255;
constexpr int32_t kNoScheme = 65535;
constexpr int32_t kNoPosition = 999;
constexpr int32_t kNoOption = 999;
constexpr int32_t kOsSchemeEntries = 10;
constexpr int32_t kNamedSchemes = 10;
constexpr char kEndOfList[] = "---";

ZELString Numbered(const char* prefix, int32_t n) { return Widen(prefix) + FormatInt(n); }

ZELString Numbered(const char* prefix, int32_t n, int32_t m) {
  return Numbered(prefix, n) + FormatInt(m);
}

// The scheme's friendly name, or false. The name is taken only from the bytes
// the library reports as written (and never past the buffer), up to the
// first terminator, so a misbehaving library cannot make us read beyond it.
bool ReadFriendlyName(platform::Power& power, const platform::Guid& guid, ZELString* name) {
  std::unique_ptr<platform::PowerLibrary> library = power.LoadPowerLibrary();
  if (!library) return false;
  uint8_t buffer[kFriendlyNameBytes] = {};
  uint32_t size = kFriendlyNameBytes;
  platform::WinError result = library->ReadFriendlyName(guid, buffer, &size);
  library.reset();  // released before anything else is read
  if (result != platform::WinError::kSuccess) return false;

  const uint32_t chars = std::min(size, kFriendlyNameBytes) / 2;
  ZELString text;
  for (uint32_t i = 0; i < chars && text.size() < kFriendlyNameMaxChars; ++i) {
    // UTF-16 in the platform's (little-endian) byte order.
    ZELCHAR c = static_cast<ZELCHAR>(buffer[2 * i] | (buffer[2 * i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  *name = text;
  return true;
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
        defaults_(Numbered("Default", static_cast<int32_t>(id))),
        definition_(Numbered("Function", static_cast<int32_t>(id))) {}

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
                                   Numbered(parameter == 0 ? "ACOption" : "DCOption", position),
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
    if (reader.Int(Numbered("OSScheme", j), kNoScheme) != scheme) continue;
    for (int32_t k = 0; k < 2; ++k)
      values.push_back(reader.OptionAt(k, reader.Int(Numbered("OSParam", j, k), 0)));
    return 1;
  }

  // Named schemes: matched by the localised name against the friendly name.
  for (int32_t i = 0; i < kNamedSchemes; ++i) {
    const ZELString scheme_key = reader.Text(Numbered("Scheme", i));
    if (scheme_key == Widen(kEndOfList)) break;
    const ZELString localised = ReadProfileText256(platform_.profile(), Widen("Scheme"), scheme_key,
                                                   Widen(kEndOfList), strings_file);
    if (localised != friendly_name) continue;
    for (int32_t j = 0; j < count; ++j)
      values.push_back(reader.OptionAt(j, reader.Int(Numbered("Param", i, j), kNoPosition)));
    return 1;
  }

  // General defaults: a missing position fails the request but still yields
  // a value for every parameter.
  int32_t result = 1;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t position = reader.Int(Numbered("Param", j), kNoPosition);
    if (position == kNoPosition) result = 0;
    values.push_back(reader.OptionAt(j, position));
  }
  return result;
}

}  // namespace dezodi
