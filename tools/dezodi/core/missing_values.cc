#include <map>

#include "checks/ini_index.h"
#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/session.h"

namespace dezodi::cli {
namespace {

// The scheme's name is what defaults are chosen by; without it no function
// has any. Empty when the scheme has a name.
std::string SchemeNameCause(CoreSession& session, int32_t scheme) {
  for (const SchemeInfo& s : ListSchemesIn(session, nullptr)) {
    if (s.number != scheme) continue;
    if (s.guid.empty()) {
      return std::string("scheme ") + std::to_string(scheme) + " has no \"" +
             paths::kSchemeGuidValue + "\" under HKEY_LOCAL_MACHINE\\" + paths::kSchemeBase + "\\" +
             std::to_string(scheme) +
             ", and defaults are chosen by the operating system's name of the scheme";
    }
    if (!s.name.empty()) return "";
#ifdef _WIN32
    return "the power library (PowrProf.dll, PowerReadFriendlyName) gives no name for scheme " +
           std::to_string(scheme) + " (" + s.guid +
           "), and defaults are chosen by that name; Wine's power library gives no scheme names";
#else
    return "the operating system's power data gives no name for scheme " + std::to_string(scheme) +
           " (no \"FriendlyName\" under HKEY_LOCAL_MACHINE\\" + paths::kActiveSchemeKey + "\\" +
           s.guid + "), and defaults are chosen by that name";
#endif
  }
  return "scheme " + std::to_string(scheme) +
         " is not among the utility's schemes (HKEY_LOCAL_MACHINE\\" +
         std::string(paths::kSchemeBase) + "), so it has no name to choose defaults by";
}

}  // namespace

std::string NoDefaultsCause(Context& ctx, int32_t scheme, const FunctionInfo& function) {
  CoreSession& session = Reading(ctx);
  const std::string by_name = SchemeNameCause(session, scheme);
  if (!by_name.empty()) return by_name;
  platform::Platform& platform = session.platform();
  ZELString dir;
  const ZELString file =
      ResolveDataFilePath(platform, kDefaultFileEntry, Widen(kDefaultFileBuiltin), &dir);
  IniIndex index;
  if (!index.Load(ShownFilePath(file))) return DataFilesNote(ctx);
  const std::string section = vocabulary::kDefaultSection + IdText(function.id);
  const int line = index.SectionLine(section);
  if (!line) return ShownFilePath(file) + " has no section [" + section + "]";
  return ShownFilePath(file) + ":" + std::to_string(line) + " [" + section +
         "] gives no default for scheme " + std::to_string(scheme) +
         " (no OSScheme or Scheme entry for it, and no general Param entry)";
}

void WarnWithoutValues(Context& ctx, int32_t scheme, const std::vector<FunctionInfo>& without,
                       const std::string& what) {
  // Causes in the order first met, each with its functions.
  std::vector<std::string> order;
  std::map<std::string, std::string> functions;
  for (const FunctionInfo& f : without) {
    const std::string cause = NoDefaultsCause(ctx, scheme, f);
    std::string& names = functions[cause];
    if (names.empty()) order.push_back(cause);
    names += (names.empty() ? "" : ", ") + IdText(f.id);
  }
  for (const std::string& cause : order) {
    const std::string& names = functions[cause];
    const bool one = names.find(',') == std::string::npos;
    ctx.out().Warn(std::string(one ? "function " : "functions ") + names +
                   (one ? " has" : " have") + " neither values nor defaults in scheme " +
                   std::to_string(scheme) + " (" + what + "): " + cause);
  }
}

}  // namespace dezodi::cli
