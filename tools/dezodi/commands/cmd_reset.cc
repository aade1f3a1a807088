// reset: functions' values back to a scheme's defaults for the current
// user, and with --apply for the host too.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/core.h"

namespace dezodi::cli {
namespace {

struct ResetRequest {
  std::vector<std::string> ids;
  bool all = false;
  bool apply = false;
};

// What one function needs.
struct ResetPlan {
  FunctionInfo function;
  ZELValueArray defaults;
  bool write_user = false;       // the user's values differ from the defaults
  bool machine_differs = false;  // the host's stored values differ
};

// The parameters a function has, compared; a select on/off function may
// get a second default value it has no use for.
bool SameValues(const ZELValueArray& a, const ZELValueArray& b, int32_t count) {
  const size_t n = static_cast<size_t>(count > 0 ? count : 0);
  if (a.size() < n || b.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void RunReset(Context& ctx, const ResetRequest& request, const SchemeOption& option) {
  Output& out = ctx.out();
  out.doc()["command"] = "reset";
  if (request.all == !request.ids.empty())
    throw UsageError("give the function identifiers to reset, or --all");
  std::vector<FunctionInfo> functions;
  if (request.all) {
    functions = LoadedFunctions(ctx);
  } else {
    for (const auto& id : request.ids) functions.push_back(FindFunction(ctx, ParseId(id)));
  }
  std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
  if (!scheme) return;
  out.doc()["scheme"] = *scheme;

  std::vector<ResetPlan> plans;
  nlohmann::json list = nlohmann::json::array();
  bool machine_differs = false;
  for (const FunctionInfo& f : functions) {
    ResetPlan plan{f, {}, false, false};
    if (!ReadDefaults(ctx, f.id, *scheme, &plan.defaults)) {
      out.Fail("function " + IdText(f.id) + " \"" + f.name + "\" has no defaults in scheme " +
               std::to_string(*scheme) + ": left as it is");
      continue;
    }
    const int32_t n = f.parameter_count;
    SchemeValues v = ReadSchemeValues(ctx, f, *scheme);
    if (v.fault) {
      // Unread values are not "the defaults": nothing may be decided on them.
      out.Fail("function " + IdText(f.id) + " \"" + f.name + "\", scheme " +
               std::to_string(*scheme) + ": " + v.fault_text +
               ", so whether its values are the defaults cannot be told; nothing written");
      return;
    }
    const bool user_is_default = v.user && SameValues(*v.user, plan.defaults, n);
    plan.machine_differs = v.machine && !SameValues(*v.machine, plan.defaults, n);
    // The copy machine-wide takes the user's values: they must be the
    // defaults for it, also where the user has none stored.
    plan.write_user =
        (v.user && !user_is_default) || (request.apply && plan.machine_differs && !user_is_default);
    machine_differs = machine_differs || plan.machine_differs;
    Choices choices = LoadChoices(ctx, f);
    list.push_back({{"id", static_cast<int32_t>(f.id)},
                    {"name", f.name},
                    {"defaults", ValuesJson(f, plan.defaults, choices)},
                    {"reset", plan.write_user},
                    {"machine_differs", plan.machine_differs}});
    plans.push_back(std::move(plan));
  }
  out.doc()["functions"] = list;

  size_t writes = 0;
  for (const auto& p : plans) writes += p.write_user;
  const bool apply = request.apply && (writes > 0 || machine_differs);
  out.doc()["written"] = writes > 0 || apply;
  std::ostream& t = out.text();
  if (writes == 0 && !apply) {
    t << "scheme " << *scheme << ": the values already are the defaults; nothing written\n";
    if (machine_differs)
      t << "the host still gets other values: `dezodi reset ... --scheme " << *scheme
        << " --apply` makes the defaults machine-wide\n";
    return;
  }
  if (!ctx.CheckWritable(Store::kUser)) return;
  if (apply && !ctx.CheckWritable(Store::kMachine)) return;

  size_t stored = 0;
  for (const auto& p : plans) {
    if (!p.write_user) continue;
    const std::string call = "ZEL_func_SetParameters(" + IdText(p.function.id) + ", " +
                             std::to_string(*scheme) + ", defaults)";
    const int32_t result = ZEL_func_SetParameters(p.function.id, *scheme, p.defaults);
    out.Called(call, result);
    if (!result) {
      const std::string why = "the per-user store refused (" + ctx.StoreName(Store::kUser) + ")";
      // Each function is its own call: those before this one are stored.
      if (stored == 0)
        out.WriteFailed(call, result, why);
      else
        out.ExportFailed(call, result, why + "; the functions before it are stored");
      return;
    }
    ++stored;
    // The export's 1 is not the store's word: what is stored now tells.
    const std::string function =
        "function " + IdText(p.function.id) + ", scheme " + std::to_string(*scheme);
    const SchemeValues back = ReadSchemeValues(ctx, p.function, *scheme);
    if (back.fault) {
      out.Fail(call + " = 1, but " + back.fault_text + " when read back: whether " + function +
               " is back to the defaults cannot be told");
      return;
    }
    if (!back.user || !SameValues(*back.user, p.defaults, p.function.parameter_count)) {
      out.Fail(call + " = 1, but " + function + " reads back other values than the defaults (" +
               ctx.StoreName(Store::kUser) + "): not reset");
      return;
    }
    Choices choices = LoadChoices(ctx, p.function);
    t << function << ": back to the defaults for the current user (read back): "
      << ValuesText(p.function, p.defaults, choices) << "\n";
  }
  if (!apply) {
    t << "pending: the host gets them after `dezodi apply --scheme " << *scheme << "`\n";
    return;
  }
  ctx.ForgetReading();
  ApplyScheme(ctx, *scheme);
}

}  // namespace

void AddResetCommand(CommandApp& app, Context& ctx) {
  auto* reset = app.add_subcommand(
      "reset",
      "Functions' values back to the scheme's defaults for the current user (--apply: for the "
      "host too); writes nothing when they already are the defaults");
  auto request = std::make_shared<ResetRequest>();
  reset->add_option("ID", request->ids, "Function identifiers");
  reset->add_flag("--all", request->all, "Every function");
  auto scheme = AddSchemeOption(reset);
  reset->add_flag("--apply", request->apply,
                  "Also make them the host's, as apply does (every pending value of the scheme)");
  reset->callback([&ctx, request, scheme] { RunReset(ctx, *request, *scheme); });
}

}  // namespace dezodi::cli
