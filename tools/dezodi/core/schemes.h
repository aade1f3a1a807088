// The operating system's power schemes as the library sees them: the
// utility's scheme numbers, their GUIDs and friendly names, the active one.
// Every --scheme of a command is checked against this list.
#ifndef DEZODI_TOOLS_DEZODI_CORE_SCHEMES_H_
#define DEZODI_TOOLS_DEZODI_CORE_SCHEMES_H_

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/context.h"
#include "core/core_session.h"

namespace dezodi::cli {

struct SchemeInfo {
  int32_t number = 0;
  std::string guid;  // as stored, "" when the scheme key has none readable
  std::string name;  // the friendly name, "" when it cannot be had
  bool active = false;
};

// The numbered keys of the machine-wide scheme store, in the registry's
// order. When the store could not be read (anything but "absent"), the
// list is what was read before and *fault, when given, says why; it stays
// kSuccess otherwise.
std::vector<SchemeInfo> ListSchemes(CoreSession& session, platform::WinError* fault = nullptr);

// "the machine-wide store (<file>) could not be read (<error>)", for a fault
// of ListSchemes.
std::string StoreReadFailure(Context& ctx, platform::WinError fault);

// {"scheme": 0, "guid": "...", "name": "Balanced", "active": true}
nlohmann::json SchemeJson(const SchemeInfo& scheme);

// "0 "Balanced", 1 "Power saver"": for messages.
std::string SchemesText(const std::vector<SchemeInfo>& schemes);

// The scheme a command works on: `text` when given and known (any number
// with `force`), else the active scheme. An unknown scheme is a UsageError
// that lists the known ones; no active scheme is reported (nullopt).
std::optional<int32_t> ChooseScheme(Context& ctx, const std::string& text, bool force);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_SCHEMES_H_
