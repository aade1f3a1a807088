// update-machine, delete-stored, repair: the library's maintenance requests,
// through the exports, after a check that the store takes writes.
#include <memory>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "core/schemes.h"

namespace dezodi::cli {
namespace {

using platform::RegistryRoot;

void RunUpdateMachine(Context& ctx, const SchemeOption& option) {
  Output& out = ctx.out();
  out.doc()["command"] = "update-machine";
  std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
  if (!scheme) return;
  if (!ctx.CheckWritable(RegistryRoot::kLocalMachine)) return;
  const std::string call = "ZEL_cmd_UpdateHKLM(" + std::to_string(*scheme) + ")";
  int32_t result = ZEL_cmd_UpdateHKLM(*scheme);
  out.Called(call, result);
  if (!result) {
    out.WriteFailed(call, result,
                    "nothing stored for the current user in this scheme (" +
                        ctx.StoreName(RegistryRoot::kCurrentUser) +
                        "), or the machine-wide store refused or could not store the copy (" +
                        ctx.StoreName(RegistryRoot::kLocalMachine) + ")");
    return;
  }
  out.text() << call << " = 1: the current user's values and list are now machine-wide\n";
}

void RunDeleteStored(Context& ctx) {
  Output& out = ctx.out();
  out.doc()["command"] = "delete-stored";
  ctx.StartLibrary();
  // The export answers 1 whatever it could delete: check first.
  if (!ctx.CheckWritable(RegistryRoot::kLocalMachine)) return;
  int32_t result = ZEL_cmd_DeleteRegistry();
  out.Called("ZEL_cmd_DeleteRegistry()", result);
  out.text() << "ZEL_cmd_DeleteRegistry() = " << result
             << ": the machine-wide stored command lists are removed\n";
}

void RunRepair(Context& ctx, bool remove) {
  Output& out = ctx.out();
  out.doc()["command"] = "repair";
  ctx.StartLibrary();
  if (remove && !ctx.CheckWritable(RegistryRoot::kCurrentUser)) return;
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
}

}  // namespace

void AddMaintenanceCommands(CLI::App& app, Context& ctx) {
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
