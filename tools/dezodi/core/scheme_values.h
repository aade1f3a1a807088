// A function's values in a scheme as each store holds them, and what the
// host gets from them.
#ifndef DEZODI_TOOLS_DEZODI_CORE_SCHEME_VALUES_H_
#define DEZODI_TOOLS_DEZODI_CORE_SCHEME_VALUES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "app/context.h"
#include "core/function_info.h"

namespace dezodi::cli {

struct SchemeValues {
  std::optional<ZELValueArray> machine;  // stored machine-wide
  std::optional<ZELValueArray> user;     // stored for the current user
  // What the host gets: the machine-wide values, else the defaults; empty
  // when there are neither.
  std::optional<ZELValueArray> current;
  // The current user's values differ from what the host gets.
  bool pending() const { return user && (!current || *user != *current); }
  // A store that could not be read (not "absent"): then `machine` or `user`
  // tells nothing, and neither may be taken for "nothing stored". The
  // hive file and the error, for people.
  platform::WinError fault = platform::WinError::kSuccess;
  std::string fault_text;
};

// Reads without storing anything (the library's fallbacks run over the
// overlay).
SchemeValues ReadSchemeValues(Context& ctx, const FunctionInfo& function, int32_t scheme);

// Warns of each function whose records would carry 0 in a list generated
// for `scheme`: no values (machine-wide, or the user's with `user`) and no
// defaults. And of an empty function listing, naming the data files.
void WarnRecordsWithoutValues(Context& ctx, int32_t scheme, bool user);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_SCHEME_VALUES_H_
