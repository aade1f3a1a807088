#include "commands/commands.h"
#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/session.h"
#include "system/sample_data.h"

namespace dezodi::cli {
namespace {

constexpr uint32_t kNameRoom = 256;
std::string FriendlyName(platform::Power& power, const std::string& guid_text) {
  platform::Guid guid;
  ZELString name;
  if (!ParseGuidText(FromUtf8(guid_text), &guid) || !ReadFriendlyName(power, guid, &name))
    return "";
  return ToUtf8(name);
}

bool AllDigits(const ZELString& text) {
  if (text.empty()) return false;
  for (ZELCHAR c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<SchemeInfo> ListSchemesIn(CoreSession& session, platform::WinError* fault) {
  using platform::WinError;
  std::vector<SchemeInfo> schemes;
  WinError ignored = WinError::kSuccess;
  if (!fault) fault = &ignored;
  *fault = WinError::kSuccess;
  platform::Registry& registry = session.registry();
  std::unique_ptr<platform::RegistryKey> base;
  WinError e = registry.OpenKey(platform::RegistryRoot::kLocalMachine, Widen(paths::kSchemeBase),
                                platform::KeyAccess::kRead, &base);
  if (e != WinError::kSuccess) {
    if (e != WinError::kFileNotFound) *fault = e;
    return schemes;
  }
  const int32_t active = GetActiveScheme(registry);
  for (uint32_t index = 0;; ++index) {
    ZELCHAR name[kNameRoom];
    uint32_t chars = kNameRoom;
    e = registry.EnumKey(*base, index, name, &chars);
    if (e != WinError::kSuccess) {
      // A name longer than the room ends the list, as it always has.
      if (e != WinError::kNoMoreItems && e != WinError::kMoreData) *fault = e;
      break;
    }
    ZELString subkey = FromBuffer(name, chars);
    // The library names scheme keys by their signed decimal number.
    if (!AllDigits(subkey) || FormatInt(LeadingNumber(subkey)) != subkey) continue;
    SchemeInfo info;
    info.number = LeadingNumber(subkey);
    std::unique_ptr<platform::RegistryKey> key;
    if (registry.OpenSubKey(*base, subkey, platform::KeyAccess::kRead, &key) ==
        platform::WinError::kSuccess) {
      ZELString guid;
      if (ReadStringValue(registry, *key, Widen(paths::kSchemeGuidValue), kNameRoom, &guid))
        info.guid = ToUtf8(guid);
    }
    if (!info.guid.empty()) info.name = FriendlyName(session.platform().power(), info.guid);
    info.active = info.number == active;
    schemes.push_back(info);
  }
  return schemes;
}

nlohmann::json SchemeJson(const SchemeInfo& s) {
  return {{"scheme", s.number},
          {"guid", s.guid.empty() ? nlohmann::json(nullptr) : nlohmann::json(s.guid)},
          {"name", s.name.empty() ? nlohmann::json(nullptr) : nlohmann::json(s.name)},
          {"active", s.active}};
}

std::string SchemesText(const std::vector<SchemeInfo>& schemes) {
  std::string text;
  for (const auto& s : schemes) {
    if (!text.empty()) text += ", ";
    text += std::to_string(s.number);
    if (!s.name.empty()) text += " \"" + s.name + "\"";
  }
  return text.empty() ? "none" : text;
}

namespace {

std::string StoreReadFailure(Context& ctx, platform::WinError fault) {
  return "the machine-wide store (" + ctx.StoreName(Store::kMachine) + ") could not be read (" +
         platform::DescribeWinError(fault) + ")";
}

}  // namespace

std::vector<SchemeInfo> ListSchemes(Context& ctx, std::string* failure) {
  platform::WinError fault = platform::WinError::kSuccess;
  std::vector<SchemeInfo> schemes = ListSchemesIn(Reading(ctx), &fault);
  if (failure) *failure = fault == platform::WinError::kSuccess ? "" : StoreReadFailure(ctx, fault);
  return schemes;
}

int32_t ActiveScheme(Context& ctx) { return GetActiveScheme(Reading(ctx).registry()); }

std::optional<int32_t> ChooseScheme(Context& ctx, const std::string& text, bool force) {
  CoreSession& session = Reading(ctx);
  if (text.empty()) {
    int32_t active = GetActiveScheme(session.registry());
    if (active < 0) {
      ctx.out().Fail("no active scheme: \"" + std::string(paths::kActiveSchemeValue) +
                     "\" of HKEY_LOCAL_MACHINE\\" + paths::kActiveSchemeKey +
                     " names no scheme of HKEY_LOCAL_MACHINE\\" + paths::kSchemeBase + " (" +
                     ctx.StoreName(Store::kMachine) +
                     "); import the operating system's power data (" + SampleImportCommand() +
                     ") or give --scheme N");
      return std::nullopt;
    }
    ctx.out().doc()["scheme"] = active;
    return active;
  }
  platform::WinError fault = platform::WinError::kSuccess;
  const std::vector<SchemeInfo> known = ListSchemesIn(session, &fault);
  if (fault != platform::WinError::kSuccess && !(force && LooksLikeNumber(text))) {
    // A fault of the store, not of the command line: exit 1 with its cause.
    ctx.out().Fail(StoreReadFailure(ctx, fault) + ", so which scheme \"" + text +
                   "\" names cannot be told");
    return std::nullopt;
  }
  const int32_t scheme = ResolveScheme(ctx, known, text, force);
  ctx.out().doc()["scheme"] = scheme;
  return scheme;
}

}  // namespace dezodi::cli
