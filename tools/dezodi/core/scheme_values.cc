#include "core/scheme_values.h"

#include <string>

#include "core/core_session.h"
#include "core/data_files_note.h"
#include "core/missing_values.h"

namespace dezodi::cli {
namespace {

std::optional<ZELValueArray> Stored(CZELRegistry& store, const FunctionInfo& f, int32_t scheme,
                                    bool user) {
  ZELValueArray values;
  int32_t read = 0;
  if (user) {
    read = f.common() ? store.LoadParameterCU(f.id, f.parameter_count, values)
                      : store.LoadParameterCU(f.id, scheme, f.parameter_count, values);
  } else {
    read = f.common() ? store.LoadParameter(f.id, f.parameter_count, values)
                      : store.LoadParameter(f.id, scheme, f.parameter_count, values);
  }
  if (!read) return std::nullopt;
  return values;
}

}  // namespace

SchemeValues ReadSchemeValues(Context& ctx, const FunctionInfo& f, int32_t scheme) {
  SchemeValues v;
  {
    // One call over the stores, so that a fault (not "absent") is known:
    // the library's reads answer 0 for both.
    CallContext call(ctx.platform());
    v.machine = Stored(ctx.stored(), f, scheme, false);
    v.user = Stored(ctx.stored(), f, scheme, true);
    const platform::ScopeResult end = call.End();
    if (end.end == platform::ScopeEnd::kFailed) {
      v.fault =
          end.error == platform::WinError::kSuccess ? platform::WinError::kGenFailure : end.error;
      v.fault_text = "the store" + (end.hive.empty() ? std::string() : " " + end.hive) +
                     " could not be read (" + platform::DescribeWinError(v.fault) + ")";
      v.machine.reset();
      v.user.reset();
    }
  }
  ZELValueArray current;
  if (ctx.reading().functions().GetParameters(f.id, scheme, current)) v.current = current;
  return v;
}

void WarnRecordsWithoutValues(Context& ctx, int32_t scheme, bool user) {
  CoreSession& session = ctx.reading();
  std::vector<FunctionInfo> functions = LoadedFunctions(session.functions());
  if (functions.empty()) {
    ctx.out().Warn("no functions are loaded, so the list is empty: " + DataFilesNote(session));
    return;
  }
  std::vector<FunctionInfo> without;
  for (const FunctionInfo& f : functions) {
    if (Stored(ctx.stored(), f, scheme, user)) continue;
    ZELValueArray defaults;
    if (session.functions().GetDefaultParameters(f.id, scheme, defaults)) continue;
    without.push_back(f);
  }
  WarnWithoutValues(ctx, scheme, without,
                    user ? "none stored for the current user; their records carry 0"
                         : "none stored machine-wide; their records carry 0");
}

}  // namespace dezodi::cli
