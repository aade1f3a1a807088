#include <string>

#include "core/core.h"
#include "core/internal/session.h"

namespace dezodi::cli {
namespace {

std::optional<ZELValueArray> Load(CZELRegistry& store, const FunctionInfo& f, int32_t scheme,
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

bool ReadDefaults(Context& ctx, uint32_t id, int32_t scheme, ZELValueArray* values) {
  return Reading(ctx).functions().GetDefaultParameters(id, scheme, *values) != 0;
}

std::optional<ZELValueArray> StoredUserValues(Context& ctx, const FunctionInfo& function,
                                              int32_t scheme) {
  return Load(Stored(ctx), function, scheme, /*user=*/true);
}

SchemeValues ReadSchemeValues(Context& ctx, const FunctionInfo& f, int32_t scheme) {
  SchemeValues v;
  {
    // One call over the stores, so that a fault (not "absent") is known:
    // the library's reads answer 0 for both.
    CallContext call(ToolPlatform(ctx));
    v.machine = Load(Stored(ctx), f, scheme, false);
    v.user = Load(Stored(ctx), f, scheme, true);
    const platform::ScopeResult end = call.End();
    if (end.end == platform::ScopeEnd::kFailed) {
      const platform::WinError error =
          end.error == platform::WinError::kSuccess ? platform::WinError::kGenFailure : end.error;
      v.fault = true;
      v.fault_text = "the store" + (end.hive.empty() ? std::string() : " " + end.hive) +
                     " could not be read (" + platform::DescribeWinError(error) + ")";
      v.machine.reset();
      v.user.reset();
    }
  }
  ZELValueArray current;
  if (Reading(ctx).functions().GetParameters(f.id, scheme, current)) v.current = current;
  return v;
}

void WarnRecordsWithoutValues(Context& ctx, int32_t scheme, bool user) {
  CoreSession& session = Reading(ctx);
  std::vector<FunctionInfo> functions = LoadedFunctions(ctx);
  if (functions.empty()) {
    ctx.out().Warn("no functions are loaded, so the list is empty: " + DataFilesNote(ctx));
    return;
  }
  std::vector<FunctionInfo> without;
  for (const FunctionInfo& f : functions) {
    if (Load(Stored(ctx), f, scheme, user)) continue;
    ZELValueArray defaults;
    if (session.functions().GetDefaultParameters(f.id, scheme, defaults)) continue;
    without.push_back(f);
  }
  WarnWithoutValues(ctx, scheme, without,
                    user ? "none stored for the current user; their records carry 0"
                         : "none stored machine-wide; their records carry 0");
}

}  // namespace dezodi::cli
