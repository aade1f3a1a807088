// Why functions have neither values nor defaults in a scheme, told once per
// cause: a scheme without a name defeats every function's defaults at once,
// a missing section only its own function's.
#ifndef DEZODI_TOOLS_DEZODI_CORE_MISSING_VALUES_H_
#define DEZODI_TOOLS_DEZODI_CORE_MISSING_VALUES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/context.h"
#include "core/function_info.h"

namespace dezodi::cli {

// Why `function` has no defaults in `scheme`.
std::string NoDefaultsCause(Context& ctx, int32_t scheme, const FunctionInfo& function);

// One warning per cause for the functions of `without` (no values and no
// defaults in `scheme`), naming them; `what` says what is shown in their
// place ("shown as (none)").
void WarnWithoutValues(Context& ctx, int32_t scheme, const std::vector<FunctionInfo>& without,
                       const std::string& what);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_MISSING_VALUES_H_
