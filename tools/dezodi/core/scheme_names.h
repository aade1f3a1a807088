// A scheme named as people name it: the utility's number, the operating
// system's GUID (as powercfg shows it, braces or not), or the friendly name
// in the current language or in English, ignoring case.
#ifndef DEZODI_TOOLS_DEZODI_CORE_SCHEME_NAMES_H_
#define DEZODI_TOOLS_DEZODI_CORE_SCHEME_NAMES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/core_session.h"
#include "core/schemes.h"

namespace dezodi::cli {

// The English name of the scheme with `guid`: the text an indirect
// FriendlyName ("@file,-2,Balanced") carries, or a plain one as it is; ""
// when there is none.
std::string EnglishSchemeName(CoreSession& session, const std::string& guid);

// Names equal ignoring case (ASCII and the Latin-1 letters).
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

// True when `text` gives a scheme by its number (a decimal, maybe signed).
bool LooksLikeNumber(const std::string& text);

// The scheme `text` names among `schemes`. A number that is no known scheme
// is taken with `force`. A UsageError when nothing or more than one scheme
// answers to it, listing the schemes or the candidates.
int32_t ResolveScheme(CoreSession& session, const std::vector<SchemeInfo>& schemes,
                      const std::string& text, bool force);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_SCHEME_NAMES_H_
