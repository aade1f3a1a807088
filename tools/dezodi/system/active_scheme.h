// Making a scheme the operating system's active one.
#ifndef DEZODI_TOOLS_DEZODI_SYSTEM_ACTIVE_SCHEME_H_
#define DEZODI_TOOLS_DEZODI_SYSTEM_ACTIVE_SCHEME_H_

#include "app/context.h"
#include "core/schemes.h"

namespace dezodi::cli {

// POSIX: the embedded registry's active-scheme value; Windows: the power
// library's own call. False when reported.
bool MakeSchemeActive(Context& context, const SchemeInfo& scheme);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_SYSTEM_ACTIVE_SCHEME_H_
