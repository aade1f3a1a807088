#include "datafiles/default_value_loader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "datafiles/data_file_locator.h"
#include "datafiles/data_file_vocabulary.h"
#include "datafiles/friendly_name.h"
#include "datafiles/guid_text.h"
#include "datafiles/key_name.h"
#include "platform/text.h"
#include "registry/scheme_identity.h"

namespace dezodi {
namespace {

constexpr uint32_t kGuidTextChars = 512;
using namespace vocabulary;

// Positions below this have their option keys made once.
constexpr int32_t kNamedOptions = 32;

// The numbered keys every request reads whatever its function, made once:
// kSchemeEntries OS scheme entries and as many named schemes, the two
// parameters' positions, and the option keys of the first positions.
struct EntryNames {
  ZELString os_scheme[kSchemeEntries];       // "OSScheme<j>"
  ZELString os_param[kSchemeEntries][2];     // "OSParam<j><k>"
  ZELString scheme[kSchemeEntries];          // "Scheme<i>"
  ZELString named_param[kSchemeEntries][2];  // "Param<i><j>"
  ZELString param[2];                        // "Param<j>"
  ZELString option[2][kNamedOptions];        // "ACOption<k>", "DCOption<k>"
};

EntryNames MakeEntryNames() {
  EntryNames entries;
  KeyName key;
  for (int32_t j = 0; j < kSchemeEntries; ++j) {
    entries.os_scheme[j] = key.Of(Wide<kOsSchemeKey>(), j);
    for (int32_t k = 0; k < 2; ++k) entries.os_param[j][k] = key.Of(Wide<kOsParamKey>(), j, k);
  }
  for (int32_t i = 0; i < kSchemeEntries; ++i) {
    entries.scheme[i] = key.Of(Wide<kSchemeKey>(), i);
    for (int32_t j = 0; j < 2; ++j) entries.named_param[i][j] = key.Of(Wide<kParamKey>(), i, j);
  }
  for (int32_t j = 0; j < 2; ++j) entries.param[j] = key.Of(Wide<kParamKey>(), j);
  for (int32_t k = 0; k < kNamedOptions; ++k) {
    entries.option[0][k] = key.Of(Wide<kAcSide, kOptionKey>(), k);
    entries.option[1][k] = key.Of(Wide<kDcSide, kOptionKey>(), k);
  }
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
// The call's identity of the scheme (valid until the call ends), or null
// outside a call, when the name is read into `room`; *friendly_name is
// null when the name cannot be had.
platform::CallMemo::SchemeIdentity* SchemeName(platform::Platform& platform, int32_t scheme,
                                               ZELString* room, const ZELString** friendly_name) {
  platform::CallMemo* memo = platform.call_memo();
  if (!memo) {
    *friendly_name = ReadSchemeName(platform, scheme, room) ? room : nullptr;
    return nullptr;
  }
  for (platform::CallMemo::SchemeIdentity& known : memo->schemes) {
    if (known.scheme != scheme) continue;
    *friendly_name = known.found ? &known.friendly_name : nullptr;
    return &known;
  }
  platform::CallMemo::SchemeIdentity identity{scheme, false, ZELString(), {}};
  identity.found = ReadSchemeName(platform, scheme, &identity.friendly_name);
  memo->schemes.push_back(std::move(identity));
  platform::CallMemo::SchemeIdentity& made = memo->schemes.back();
  *friendly_name = made.found ? &made.friendly_name : nullptr;
  return &made;
}

// Names compared per scheme and call at most; a call naming more asks the
// platform for the rest each time.
constexpr size_t kComparedNames = 16;

// Whether the platform holds `localised` and the friendly name equal, asked
// once per call and name (`identity` null: outside a call, every time).
bool SameSchemeName(platform::Platform& platform, const ZELString& localised,
                    const ZELString& friendly_name, platform::CallMemo::SchemeIdentity* identity) {
  if (identity) {
    for (const auto& [name, equal] : identity->compared) {
      if (name.size() == localised.size() &&
          std::memcmp(name.data(), localised.data(), name.size() * sizeof(ZELCHAR)) == 0)
        return equal;
    }
  }
  const bool equal = platform.collation().Equal(localised, friendly_name);
  if (identity && identity->compared.size() < kComparedNames)
    identity->compared.emplace_back(localised, equal);
  return equal;
}

}  // namespace

// The working text of requests, kept between them for its room. A
// generation asks every function for its defaults in a row, one reader per
// request, and the names and texts a request builds are longer than a
// string holds without the heap: a fresh set each time would cost more
// allocations than the request makes reads. One set is lent to one reader
// at a time; a reader that finds it lent (another thread) makes its own.
// Every use overwrites what it holds, so nothing of one request reaches
// the next.
struct CZELDefaultValueLoader::Texts {
  KeyName defaults_section;    // "Default<id>"
  KeyName definition_section;  // "Function<id>"
  KeyName key;
  ZELString friendly_name;  // outside a call, read for the request
  ZELString scheme_key;
  ZELString localised;
};

namespace {

std::atomic<bool> texts_lent{false};

CZELDefaultValueLoader::Texts& SharedTexts() {
  static CZELDefaultValueLoader::Texts texts;
  return texts;
}

}  // namespace

CZELDefaultValueLoader::CZELDefaultValueLoader(platform::Platform& platform) : platform_(platform) {
  if (!texts_lent.exchange(true, std::memory_order_acquire)) {
    texts_ = &SharedTexts();
  } else {
    own_texts_ = std::make_unique<Texts>();
    texts_ = own_texts_.get();
  }
}

CZELDefaultValueLoader::~CZELDefaultValueLoader() {
  if (!own_texts_) texts_lent.store(false, std::memory_order_release);
}

int32_t CZELDefaultValueLoader::ReadDefaultValues(uint32_t id, int32_t scheme, int32_t count,
                                                  ZELValueArray& values) {
  Texts& t = *texts_;
  const ZELString* library_dir = nullptr;
  file_ = &DataFilePath(platform_, kDefaultFileEntry, Wide<kDefaultFileBuiltin>(), &rooms_,
                        &library_dir);
  const ZELString& strings_file = StringsFilePath(platform_, *library_dir, &strings_room_);
  // Emptied, not shrunk: a caller that reuses its array keeps the storage.
  values.clear();

  // Read before any key, so a scheme whose name cannot be had gets no
  // defaults at all, not even from an OS scheme entry.
  const ZELString* friendly_name = nullptr;
  platform::CallMemo::SchemeIdentity* identity =
      SchemeName(platform_, scheme, &t.friendly_name, &friendly_name);
  if (!friendly_name) return 0;

  t.defaults_section.Of(Wide<kDefaultSection>(), static_cast<int32_t>(id));
  t.definition_section.Of(Wide<kFunctionSection>(), static_cast<int32_t>(id));

  // OS scheme entries: the first entry naming the scheme gives both
  // parameters, whatever the function's parameter count.
  const EntryNames& entries = Entries();
  for (int32_t j = 0; j < kSchemeEntries; ++j) {
    if (Int(entries.os_scheme[j], kNoScheme) != scheme) continue;
    for (int32_t k = 0; k < 2; ++k) values.push_back(OptionAt(k, Int(entries.os_param[j][k], 0)));
    return 1;
  }

  // Named schemes: matched by the localised name against the friendly name,
  // compared as the platform compares names.
  platform::ProfileReader& profile = platform_.profile();
  for (int32_t i = 0; i < kSchemeEntries; ++i) {
    ReadProfileText256(profile, t.defaults_section.name(), entries.scheme[i], Wide<kEndOfList>(),
                       *file_, &t.scheme_key);
    if (t.scheme_key == Wide<kEndOfList>()) break;
    ReadProfileText256(profile, Wide<kSchemeSection>(), t.scheme_key, Wide<kEndOfList>(),
                       strings_file, &t.localised);
    if (!SameSchemeName(platform_, t.localised, *friendly_name, identity)) continue;
    for (int32_t j = 0; j < count; ++j) {
      const ZELString& key = j < 2 ? entries.named_param[i][j] : t.key.Of(Wide<kParamKey>(), i, j);
      values.push_back(OptionAt(j, Int(key, kNone)));
    }
    return 1;
  }

  // General defaults: a missing position fails the request but still yields
  // a value for every parameter.
  int32_t result = 1;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t position = Int(j < 2 ? entries.param[j] : t.key.Of(Wide<kParamKey>(), j), kNone);
    if (position == kNone) result = 0;
    values.push_back(OptionAt(j, position));
  }
  return result;
}

int32_t CZELDefaultValueLoader::Int(const ZELString& key, int32_t default_value) {
  return static_cast<int32_t>(platform_.profile().ReadProfileInt(texts_->defaults_section.name(),
                                                                 key, default_value, *file_));
}

// The AC options for parameter 0, the DC options for every later one.
uint32_t CZELDefaultValueLoader::OptionAt(int32_t parameter, int32_t position) {
  Texts& t = *texts_;
  const int side = parameter == 0 ? 0 : 1;
  const ZELString& key =
      position >= 0 && position < kNamedOptions
          ? Entries().option[side][position]
          : t.key.Of(side == 0 ? Wide<kAcSide, kOptionKey>() : Wide<kDcSide, kOptionKey>(),
                     position);
  return platform_.profile().ReadProfileInt(t.definition_section.name(), key, kNone, *file_);
}

}  // namespace dezodi
