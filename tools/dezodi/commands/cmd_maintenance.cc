// update-machine, delete-stored, repair: the library's maintenance requests,
// through the exports, after a check that the store takes writes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/core.h"

namespace dezodi::cli {
namespace {

void RunUpdateMachine(Context& ctx, const SchemeOption& option) {
  Output& out = ctx.out();
  out.doc()["command"] = "update-machine";
  std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
  if (!scheme) return;
  if (!ctx.CheckWritable(Store::kMachine)) return;
  const std::string call = "ZEL_cmd_UpdateHKLM(" + std::to_string(*scheme) + ")";
  int32_t result = ZEL_cmd_UpdateHKLM(*scheme);
  out.Called(call, result);
  if (!result) {
    out.WriteFailed(call, result,
                    "nothing stored for the current user in this scheme (" +
                        ctx.StoreName(Store::kUser) +
                        "), or the machine-wide store refused or could not store the copy (" +
                        ctx.StoreName(Store::kMachine) + ")");
    return;
  }
  out.text() << call << " = 1: the current user's values and list are now machine-wide\n";
}

void RunDeleteStored(Context& ctx) {
  Output& out = ctx.out();
  out.doc()["command"] = "delete-stored";
  ctx.StartLibrary();
  // The export answers 1 whatever it could delete: check first.
  if (!ctx.CheckWritable(Store::kMachine)) return;
  int32_t result = ZEL_cmd_DeleteRegistry();
  out.Called("ZEL_cmd_DeleteRegistry()", result);
  // It answers 1 whatever happened: what is left tells.
  std::string why;
  const std::optional<std::vector<std::string>> left = SchemesWithStoredLists(ctx, &why);
  const std::string store = ctx.StoreName(Store::kMachine);
  if (!left) {
    out.Fail("ZEL_cmd_DeleteRegistry() = " + std::to_string(result) + ", but the machine-wide " +
             "store (" + store + ") could not be read back (" + why +
             "): whether the lists are removed cannot be told");
    return;
  }
  if (!left->empty()) {
    std::string schemes;
    for (const std::string& scheme : *left) schemes += (schemes.empty() ? "" : ", ") + scheme;
    out.doc()["still_stored"] = *left;
    out.Fail("ZEL_cmd_DeleteRegistry() = " + std::to_string(result) +
             ", but the machine-wide store (" + store + ") still holds the lists of scheme " +
             schemes + ": they could not be deleted");
    return;
  }
  out.text() << "ZEL_cmd_DeleteRegistry() = " << result
             << ": the machine-wide stored command lists are removed (read back)\n";
}

void RunRepair(Context& ctx, bool remove) {
  Output& out = ctx.out();
  out.doc()["command"] = "repair";
  ctx.StartLibrary();
  if (remove && !ctx.CheckWritable(Store::kUser)) return;
  const std::string call = std::string("ZEL_cmd_RepairRegistry(") + (remove ? "1" : "0") + ")";
  int32_t policy = ZEL_cmd_RepairRegistry(remove ? 1 : 0);
  out.Called(call, policy);
  out.doc()["delete"] = remove;
  out.doc()["fallback_policy"] = policy >= 0 ? nlohmann::json(policy) : nlohmann::json(nullptr);
  out.text() << call << " = " << policy << ": ";
  if (policy >= 0) {
    out.text() << "the current power policy is broken; fall back to policy " << policy << "\n";
  } else {
    out.text() << "nothing to fall back to (the current policy is intact, no intact policy "
                  "exists, or the policies cannot be read)\n";
  }
  if (!remove) return;
  // The answer says nothing of what was deleted: what is left tells.
  std::string why;
  const std::optional<std::vector<std::string>> broken = BrokenPolicies(ctx, &why);
  const std::string store = ctx.StoreName(Store::kUser);
  if (!broken) {
    out.Fail(call + " = " + std::to_string(policy) + ", but the per-user store (" + store +
             ") could not be read back (" + why +
             "): whether the broken policies are deleted cannot be told");
    return;
  }
  if (!broken->empty()) {
    std::string names;
    for (const std::string& p : *broken) names += (names.empty() ? "" : ", ") + p;
    out.doc()["still_broken"] = *broken;
    out.Fail(call + " = " + std::to_string(policy) + ", but the per-user store (" + store +
             ") still holds the broken policies " + names + ": they could not be deleted");
    return;
  }
  out.text() << "no broken policy is left (read back)\n";
}

}  // namespace

void AddMaintenanceCommands(CommandApp& app, Context& ctx) {
  auto* update = app.add_subcommand(
      "update-machine",
      "ZEL_cmd_UpdateHKLM: copy the current user's data of a scheme machine-wide (apply does "
      "it with a fresh list)");
  auto scheme = AddSchemeOption(update);
  update->callback([&ctx, scheme] { RunUpdateMachine(ctx, *scheme); });

  app.add_subcommand("delete-stored",
                     "ZEL_cmd_DeleteRegistry: remove the machine-wide stored command lists")
      ->callback([&ctx] { RunDeleteStored(ctx); });

  auto* repair = app.add_subcommand(
      "repair",
      "ZEL_cmd_RepairRegistry: find broken power policies (and with --delete remove them)");
  auto remove = std::make_shared<bool>(false);
  repair->add_flag("--delete", *remove, "Delete the broken policies");
  repair->callback([&ctx, remove] { RunRepair(ctx, *remove); });
}

}  // namespace dezodi::cli
