// Which of the default value file's three ways gives a function its
// defaults in a scheme, and where it is written: the explanation beside
// the values the library's own reader returns.
#ifndef DEZODI_TOOLS_DEZODI_CORE_DEFAULT_ORIGIN_H_
#define DEZODI_TOOLS_DEZODI_CORE_DEFAULT_ORIGIN_H_

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/core_session.h"

namespace dezodi::cli {

struct DefaultOrigin {
  enum class Kind {
    kNone,         // no friendly name for the scheme: no defaults at all
    kOsScheme,     // an "OSScheme%i" entry names the scheme number
    kNamedScheme,  // a "Scheme%d" key whose text is the scheme's name
    kGeneral,      // "Param%i"
  };
  Kind kind = Kind::kNone;
  std::string file;         // the default value file, relative to the data directory
  int line = 0;             // of the key below (0 when it is not written)
  std::string key;          // the entry: "OSScheme2", "Scheme0"; "Param1" for the general default
  std::string scheme_key;   // kNamedScheme: the key of section "Scheme"
  std::string scheme_name;  // the friendly name compared
};

// For parameter `parameter` (0 AC, 1 DC); `friendly_name` is the operating
// system's name of `scheme` ("" when it cannot be read).
DefaultOrigin ExplainDefault(CoreSession& session, uint32_t id, int32_t scheme, int32_t parameter,
                             const std::string& friendly_name);

// "data/data.ini:58 OSScheme0 (scheme 2)", "data/data.ini:61 Scheme0
// SCHEME_POWER_SAVER = \"Power saver\"", "data/data.ini:64 Param0 (general)".
std::string OriginText(const DefaultOrigin& origin, int32_t scheme);
nlohmann::json OriginJson(const DefaultOrigin& origin);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_DEFAULT_ORIGIN_H_
