// What the library's maintenance requests act on, read back from the real
// registry: the stored command lists and the broken power policies.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/session.h"

namespace dezodi::cli {
namespace {

using platform::KeyAccess;
using platform::RegistryRoot;
using platform::WinError;

bool AllDigits(const ZELString& name) {
  if (name.empty()) return false;
  for (ZELCHAR c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// The scheme keys of the machine-wide store that still hold a list, read
// back from the hive.
std::optional<std::vector<std::string>> SchemesWithStoredLists(Context& ctx, std::string* why) {
  platform::Registry& registry = ToolPlatform(ctx).registry();
  std::vector<std::string> left;
  std::unique_ptr<platform::RegistryKey> base;
  WinError e = registry.OpenKey(RegistryRoot::kLocalMachine, Widen(paths::kSchemeBase),
                                KeyAccess::kRead, &base);
  if (e == WinError::kFileNotFound) return left;
  for (uint32_t i = 0; Succeeded(e); ++i) {
    ZELCHAR name[256];
    uint32_t chars = 256;
    e = registry.EnumKey(*base, i, name, &chars);
    if (e == WinError::kNoMoreItems) return left;
    if (!Succeeded(e)) break;
    const ZELString scheme(name, chars);
    if (!AllDigits(scheme)) continue;
    std::unique_ptr<platform::RegistryKey> key;
    e = registry.OpenSubKey(*base, scheme, KeyAccess::kRead, &key);
    if (e == WinError::kFileNotFound) {
      e = WinError::kSuccess;
      continue;
    }
    if (!Succeeded(e)) break;
    platform::ValueType type;
    uint32_t size = 0;
    e = registry.QueryValue(*key, Widen(paths::kCommandListValue), &type, nullptr, &size);
    if (Succeeded(e) || e == WinError::kMoreData) left.push_back(ToUtf8(scheme));
    if (e == WinError::kFileNotFound || e == WinError::kMoreData) e = WinError::kSuccess;
  }
  *why = platform::DescribeWinError(e);
  return std::nullopt;
}

// The per-user policies that are still broken (no name to read), read back
// in one call.
std::optional<std::vector<std::string>> BrokenPolicies(Context& ctx, std::string* why) {
  platform::Platform& platform = ToolPlatform(ctx);
  platform::Registry& registry = platform.registry();
  std::vector<std::string> broken;
  WinError e = WinError::kSuccess;
  {
    CallContext call(platform);
    std::unique_ptr<platform::RegistryKey> policies;
    e = registry.OpenKey(RegistryRoot::kCurrentUser, Widen(paths::kPowerPoliciesKey),
                         KeyAccess::kRead, &policies);
    for (uint32_t i = 0; e == WinError::kSuccess; ++i) {
      ZELCHAR name[256];
      uint32_t chars = 256;
      e = registry.EnumKey(*policies, i, name, &chars);
      if (e != WinError::kSuccess) break;
      const ZELString policy(name, chars);
      std::unique_ptr<platform::RegistryKey> key;
      e = registry.OpenSubKey(*policies, policy, KeyAccess::kRead, &key);
      if (e != WinError::kSuccess) break;
      // The library's own test of an intact policy: a name it can read.
      if (!ReadStringValue(registry, *key, Widen(paths::kPolicyNameValue), 256, nullptr))
        broken.push_back(ToUtf8(policy));
    }
    const platform::ScopeResult end = call.End();
    if (end.end == platform::ScopeEnd::kFailed)
      e = end.error == WinError::kSuccess ? WinError::kGenFailure : end.error;
  }
  if (e == WinError::kFileNotFound || e == WinError::kNoMoreItems) return broken;
  *why = platform::DescribeWinError(e);
  return std::nullopt;
}

}  // namespace dezodi::cli
