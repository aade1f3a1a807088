#include "checks/ini_index.h"
#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/session.h"

namespace dezodi::cli {
namespace {

using namespace vocabulary;

}  // namespace

DefaultOrigin ExplainDefault(Context& ctx, uint32_t id, int32_t scheme, int32_t parameter,
                             const std::string& friendly_name) {
  CoreSession& session = Reading(ctx);
  platform::Platform& platform = session.platform();
  platform::ProfileReader& profile = platform.profile();
  ZELString dir;
  const ZELString file =
      ResolveDataFilePath(platform, kDefaultFileEntry, Widen(kDefaultFileBuiltin), &dir);
  const ZELString strings = LocateStringsFile(platform, dir);
  DefaultOrigin origin;
  origin.scheme_name = friendly_name;
  origin.file = ShownFilePath(file);
  const std::string shown_dir = ShownFilePath(dir);
  if (!shown_dir.empty() && origin.file.rfind(shown_dir, 0) == 0)
    origin.file = origin.file.substr(shown_dir.size() + 1);
  IniIndex index;
  index.Load(ShownFilePath(file));
  const std::string section = kDefaultSection + IdText(id);
  auto found = [&](DefaultOrigin::Kind kind, const std::string& key) {
    origin.kind = kind;
    origin.key = key;
    origin.line = index.KeyLine(section, key);
    return origin;
  };
  if (friendly_name.empty()) return origin;
  for (int32_t j = 0; j < kSchemeEntries; ++j) {
    const std::string key = kOsSchemeKey + std::to_string(j);
    const int32_t named = static_cast<int32_t>(
        profile.ReadProfileInt(FromUtf8(section), FromUtf8(key), kNoScheme, file));
    if (named == scheme) return found(DefaultOrigin::Kind::kOsScheme, key);
  }
  for (int32_t i = 0; i < kSchemeEntries; ++i) {
    const std::string key = kSchemeKey + std::to_string(i);
    const ZELString scheme_key =
        ReadProfileText256(profile, FromUtf8(section), FromUtf8(key), Widen(kEndOfList), file);
    if (scheme_key == Widen(kEndOfList)) break;
    const ZELString name =
        ReadProfileText256(profile, Widen(kSchemeSection), scheme_key, Widen(kEndOfList), strings);
    if (ToUtf8(name) == friendly_name) {
      origin.scheme_key = ToUtf8(scheme_key);
      return found(DefaultOrigin::Kind::kNamedScheme, key);
    }
  }
  found(DefaultOrigin::Kind::kGeneral, kParamKey + std::to_string(parameter));
  if (!origin.line) origin.line = index.SectionLine(section);
  return origin;
}

std::string OriginText(const DefaultOrigin& origin, int32_t scheme) {
  const std::string where = origin.file + (origin.line ? ":" + std::to_string(origin.line) : "");
  switch (origin.kind) {
    case DefaultOrigin::Kind::kNone:
      return "(no name for scheme " + std::to_string(scheme) + ": no defaults)";
    case DefaultOrigin::Kind::kOsScheme:
      return where + " " + origin.key + " (scheme " + std::to_string(scheme) + ")";
    case DefaultOrigin::Kind::kNamedScheme:
      return where + " " + origin.key + " " + origin.scheme_key + " = \"" + origin.scheme_name +
             "\"";
    case DefaultOrigin::Kind::kGeneral:
      return where + " " + origin.key + " (general)";
  }
  return where;
}

nlohmann::json OriginJson(const DefaultOrigin& origin) {
  static const char* const kKinds[] = {"none", "os-scheme", "named-scheme", "general"};
  nlohmann::json j = {{"kind", kKinds[static_cast<int>(origin.kind)]},
                      {"file", origin.file},
                      {"line", origin.line ? nlohmann::json(origin.line) : nlohmann::json(nullptr)},
                      {"key", origin.key},
                      {"scheme_name", origin.scheme_name}};
  if (origin.kind == DefaultOrigin::Kind::kNamedScheme) j["scheme_key"] = origin.scheme_key;
  return j;
}

}  // namespace dezodi::cli
