#include "registry/maintenance.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/text.h"
#include "registry/buffer_rooms.h"
#include "registry/registry_paths.h"
#include "registry/string_value.h"

namespace dezodi {

using platform::KeyAccess;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

namespace {

constexpr uint32_t kPolicyTextRoom = 256;

// Copies "param0" and "param1" when they are 4-byte REG_DWORD values; any
// other per-user value is not a parameter and is left behind. False when a
// write into the machine-wide key fails.
bool CopyParameters(platform::Registry& registry, RegistryKey& from, RegistryKey& to) {
  for (int32_t index : {0, 1}) {
    const ZELString name = paths::ParamValueName(index);
    uint8_t data[4];
    uint32_t size = sizeof(data);
    ValueType type = ValueType::kNone;
    if (registry.QueryValue(from, name, &type, data, &size) != WinError::kSuccess ||
        type != ValueType::kDword || size != sizeof(data)) {
      continue;
    }
    if (registry.SetValue(to, name, ValueType::kDword, data, sizeof(data)) != WinError::kSuccess) {
      return false;
    }
  }
  return true;
}

// Copies the parameters of one per-user function key to its machine-wide
// counterpart, creating that. False when the counterpart cannot be created
// or written.
bool CopyFunctionKey(platform::Registry& registry, const ZELString& user_path,
                     const ZELString& machine_path) {
  std::unique_ptr<RegistryKey> from;
  // A per-user key that cannot be opened leaves nothing to copy, but its
  // machine-wide counterpart is still created.
  registry.OpenKey(RegistryRoot::kCurrentUser, user_path, KeyAccess::kRead, &from);
  std::unique_ptr<RegistryKey> to;
  if (registry.CreateKey(RegistryRoot::kLocalMachine, machine_path, KeyAccess::kReadWrite, &to) !=
      WinError::kSuccess) {
    return false;
  }
  return !from || CopyParameters(registry, *from, *to);
}

bool ContainsFunc(const ZELString& name) { return name.find(Widen("func")) != ZELString::npos; }

// Copies every subkey of `user_key` (those that `wanted` accepts) into
// `machine_base`. 1 at the end of the list; 0 when enumeration or a copy
// fails.
template <typename Wanted>
int32_t CopySubkeys(platform::Registry& registry, RegistryKey& user_key, const ZELString& user_base,
                    const ZELString& machine_base, Wanted wanted) {
  for (uint32_t index = 0;; ++index) {
    ZELString subkey;
    WinError e = platform::EnumKeyName(registry, user_key, index, kKeyNameRoom, &subkey);
    if (e == WinError::kNoMoreItems) return 1;
    if (e != WinError::kSuccess) return 0;
    if (!wanted(subkey)) continue;
    if (!CopyFunctionKey(registry, paths::JoinKey(user_base, subkey),
                         paths::JoinKey(machine_base, subkey)))
      return 0;
  }
}

// Deletes `name` below `parent` with all its subkeys, depth first, stopping
// at the first failure. Iterative, so a deep tree cannot exhaust the stack.
WinError DeleteTree(platform::Registry& registry, RegistryKey& parent, const ZELString& name) {
  struct Level {
    std::unique_ptr<RegistryKey> key;
    ZELString name;
  };
  std::vector<Level> levels;
  Level first{nullptr, name};
  WinError e = registry.OpenSubKey(parent, name, KeyAccess::kReadWrite, &first.key);
  if (e != WinError::kSuccess) return e;
  levels.push_back(std::move(first));
  while (!levels.empty()) {
    Level next{nullptr, ZELString()};
    if (platform::EnumKeyName(registry, *levels.back().key, 0, kKeyNameRoom, &next.name) ==
        WinError::kSuccess) {
      e = registry.OpenSubKey(*levels.back().key, next.name, KeyAccess::kReadWrite, &next.key);
      if (e != WinError::kSuccess) return e;
      levels.push_back(std::move(next));
      continue;
    }
    // No subkey left (or none can be listed): close the key, then delete it
    // from its parent, which refuses a key that still has subkeys.
    ZELString done = std::move(levels.back().name);
    levels.pop_back();
    e = registry.DeleteKey(levels.empty() ? parent : *levels.back().key, done);
    if (e != WinError::kSuccess) return e;
  }
  return WinError::kSuccess;
}

// The current policy number, or none when it cannot be read: a number
// taken from unread data could name an arbitrary policy.
std::optional<int32_t> CurrentPolicy(platform::Registry& registry, RegistryKey& power_cfg) {
  ZELString text;
  if (!ReadStringValue(registry, power_cfg, Widen(paths::kCurrentPolicyValue), kPolicyTextRoom,
                       &text)) {
    return std::nullopt;
  }
  return LeadingNumber(text);
}

bool PolicyIsIntact(platform::Registry& registry, const ZELString& path) {
  std::unique_ptr<RegistryKey> key;
  if (registry.OpenKey(RegistryRoot::kCurrentUser, path, KeyAccess::kReadWrite, &key) !=
      WinError::kSuccess) {
    return false;
  }
  return ReadStringValue(registry, *key, Widen(paths::kPolicyNameValue), kPolicyTextRoom, nullptr);
}

}  // namespace

int32_t UpdateHKLM(platform::Registry& registry, int32_t scheme) {
  const ZELString user_base = Widen(paths::kPolicyBase);
  const ZELString machine_base = Widen(paths::kSchemeBase);
  const ZELString user_scheme_path = paths::JoinKey(user_base, FormatInt(scheme));
  const ZELString machine_scheme_path = paths::JoinKey(machine_base, FormatInt(scheme));

  std::unique_ptr<RegistryKey> user_scheme;
  // A missing per-user key is found out below, when its subkeys are listed.
  registry.OpenKey(RegistryRoot::kCurrentUser, user_scheme_path, KeyAccess::kRead, &user_scheme);
  {
    std::unique_ptr<RegistryKey> machine_scheme;
    if (registry.CreateKey(RegistryRoot::kLocalMachine, machine_scheme_path, KeyAccess::kReadWrite,
                           &machine_scheme) != WinError::kSuccess) {
      return 0;
    }
    if (user_scheme) {
      std::vector<uint8_t> buffer(kCommandListRoom);
      uint32_t size = kCommandListRoom;
      // A list that cannot be read whole (missing, or too long) is not
      // copied, and the machine-wide list stays as it was.
      const ZELString cmd = Widen(paths::kCommandListValue);
      if (registry.QueryValue(*user_scheme, cmd, nullptr, buffer.data(), &size) ==
              WinError::kSuccess &&
          size <= kCommandListRoom &&
          registry.SetValue(*machine_scheme, cmd, ValueType::kBinary, buffer.data(), size) !=
              WinError::kSuccess) {
        return 0;
      }
    }
  }
  if (!user_scheme) return 0;
  if (!CopySubkeys(registry, *user_scheme, user_scheme_path, machine_scheme_path,
                   [](const ZELString&) { return true; })) {
    return 0;
  }
  user_scheme.reset();

  std::unique_ptr<RegistryKey> user_root;
  if (registry.OpenKey(RegistryRoot::kCurrentUser, user_base, KeyAccess::kRead, &user_root) !=
      WinError::kSuccess) {
    return 0;
  }
  // Only the common "func" keys: the numeric scheme keys of other schemes
  // are not part of this update.
  return CopySubkeys(registry, *user_root, user_base, machine_base, ContainsFunc);
}

int32_t RepairRegistry(platform::Registry& registry, int32_t delete_flag) {
  std::optional<int32_t> current;
  {
    std::unique_ptr<RegistryKey> power_cfg;
    if (registry.OpenKey(RegistryRoot::kCurrentUser, Widen(paths::kPowerCfgKey), KeyAccess::kRead,
                         &power_cfg) != WinError::kSuccess) {
      return -1;
    }
    current = CurrentPolicy(registry, *power_cfg);
  }
  int32_t highest_intact = -1;
  bool current_broken = false;

  const ZELString policies_path = Widen(paths::kPowerPoliciesKey);
  std::unique_ptr<RegistryKey> policies;
  if (registry.OpenKey(RegistryRoot::kCurrentUser, policies_path, KeyAccess::kRead, &policies) !=
      WinError::kSuccess) {
    return -1;
  }
  for (uint32_t index = 0;;) {
    ZELString subkey;
    if (platform::EnumKeyName(registry, *policies, index, kKeyNameRoom, &subkey) !=
        WinError::kSuccess)
      break;
    int32_t number = LeadingNumber(subkey);
    if (PolicyIsIntact(registry, paths::JoinKey(policies_path, subkey))) {
      if (number > highest_intact) highest_intact = number;
      ++index;
      continue;
    }
    if (current && number == *current) current_broken = true;
    // After a deletion the following keys have moved down by one, so the
    // same index names the next key.
    if (delete_flag != 0 && DeleteTree(registry, *policies, subkey) == WinError::kSuccess) {
      continue;
    }
    ++index;
  }
  return current_broken ? highest_intact : -1;
}

}  // namespace dezodi
