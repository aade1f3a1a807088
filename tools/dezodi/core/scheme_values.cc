#include "core/scheme_values.h"

#include <string>

#include "core/core_session.h"
#include "core/data_files_note.h"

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
  v.machine = Stored(ctx.stored(), f, scheme, false);
  v.user = Stored(ctx.stored(), f, scheme, true);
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
  for (const FunctionInfo& f : functions) {
    if (Stored(ctx.stored(), f, scheme, user)) continue;
    ZELValueArray defaults;
    if (session.functions().GetDefaultParameters(f.id, scheme, defaults)) continue;
    ctx.out().Warn("function " + IdText(f.id) + " \"" + f.name + "\" has neither " +
                   (user ? "values stored for the current user" : "machine-wide values") +
                   " nor defaults in scheme " + std::to_string(scheme) + ": its records carry 0 (" +
                   DataFilesNote(session) + ")");
  }
}

}  // namespace dezodi::cli
