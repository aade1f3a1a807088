#include "registry/scheme_identity.h"

#include <memory>

#include "platform/text.h"
#include "registry/buffer_rooms.h"
#include "registry/registry_paths.h"
#include "registry/string_value.h"

namespace dezodi {

using platform::KeyAccess;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::WinError;

namespace {

constexpr uint32_t kSchemeGuidRoom = 256;
constexpr uint32_t kActiveSchemeRoom = 260;

}  // namespace

int32_t GetSchemeGUID(platform::Registry& registry, ZELCHAR* text, uint32_t* capacity,
                      int32_t scheme) {
  if (capacity == nullptr) return 0;
  ZELString path = paths::SchemeKey(paths::kSchemeBase, scheme);
  std::unique_ptr<RegistryKey> key;
  if (registry.OpenKey(RegistryRoot::kLocalMachine, path, KeyAccess::kRead, &key) !=
      WinError::kSuccess) {
    return 0;
  }
  ZELString guid;
  uint32_t chars = 0;
  if (!ReadStringValue(registry, *key, Widen(paths::kSchemeGuidValue), kSchemeGuidRoom, &guid,
                       &chars)) {
    return 0;
  }
  if (*capacity < chars) return 0;
  if (text == nullptr && chars > 0) return 0;
  // `chars` counts everything stored up to the final terminator; fill the
  // part after the text with terminators so exactly that much is written.
  for (uint32_t i = 0; i < chars; ++i) text[i] = i < guid.size() ? guid[i] : ZELCHAR{0};
  // A zero-byte value is the empty string: terminate it when there is room.
  if (chars == 0 && *capacity > 0 && text != nullptr) text[0] = 0;
  *capacity = chars;
  return 1;
}

int32_t FindSchemeByGUID(platform::Registry& registry, const ZELString& guid) {
  const ZELString base = Widen(paths::kSchemeBase);
  std::unique_ptr<RegistryKey> base_key;
  if (registry.OpenKey(RegistryRoot::kLocalMachine, base, KeyAccess::kRead, &base_key) !=
      WinError::kSuccess) {
    return -1;
  }
  const ZELString value_name = Widen(paths::kSchemeGuidValue);
  for (uint32_t index = 0;; ++index) {
    ZELString subkey;
    if (platform::EnumKeyName(registry, *base_key, index, kKeyNameRoom, &subkey) !=
        WinError::kSuccess)
      break;
    std::unique_ptr<RegistryKey> scheme_key;
    // A scheme key we cannot look into might be the match: answering with a
    // later key could name the wrong scheme, so the scan gives up.
    if (registry.OpenKey(RegistryRoot::kLocalMachine, paths::JoinKey(base, subkey),
                         KeyAccess::kRead, &scheme_key) != WinError::kSuccess) {
      return -1;
    }
    ZELString text;
    if (ReadStringValue(registry, *scheme_key, value_name, kSchemeGuidRoom, &text) &&
        text == guid) {
      return LeadingNumber(subkey);
    }
  }
  return -1;
}

int32_t GetActiveScheme(platform::Registry& registry) {
  std::unique_ptr<RegistryKey> key;
  if (registry.OpenKey(RegistryRoot::kLocalMachine, Widen(paths::kActiveSchemeKey),
                       KeyAccess::kRead, &key) != WinError::kSuccess) {
    return -1;
  }
  ZELString active;
  if (!ReadStringValue(registry, *key, Widen(paths::kActiveSchemeValue), kActiveSchemeRoom,
                       &active)) {
    return -1;
  }
  key.reset();
  return FindSchemeByGUID(registry, active);
}

}  // namespace dezodi
