// update-machine, delete-stored, repair: the library's maintenance requests,
// through the exports, after a check that the store takes writes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/schemes.h"

namespace dezodi::cli {
namespace {

using platform::KeyAccess;
using platform::RegistryRoot;
using platform::WinError;

bool AllDigits(const ZELString& name) {
  if (name.empty()) return false;
  for (ZELCHAR c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

// The scheme keys of the machine-wide store that still hold a list, read
// back from the hive; nullopt when the store could not be read.
std::optional<std::vector<std::string>> StoredLists(platform::Registry& registry,
                                                    std::string* why) {
  std::vector<std::string> left;
  std::unique_ptr<platform::RegistryKey> base;
  WinError e = registry.OpenKey(RegistryRoot::kLocalMachine, Widen(paths::kSchemeBase),
                                KeyAccess::kRead, &base);
  if (e == WinError::kFileNotFound) return left;
  for (uint32_t i = 0; Succeeded(e); ++i) {
    ZELCHAR name[256];
    uint32_t chars = 256;
    e = registry.EnumKey(*base, i, name, &chars);
    if (e == WinError::kNoMoreItems) return left;
    if (!Succeeded(e)) break;
    const ZELString scheme(name, chars);
    if (!AllDigits(scheme)) continue;
    std::unique_ptr<platform::RegistryKey> key;
    e = registry.OpenSubKey(*base, scheme, KeyAccess::kRead, &key);
    if (e == WinError::kFileNotFound) {
      e = WinError::kSuccess;
      continue;
    }
    if (!Succeeded(e)) break;
    platform::ValueType type;
    uint32_t size = 0;
    e = registry.QueryValue(*key, Widen(paths::kCommandListValue), &type, nullptr, &size);
    if (Succeeded(e) || e == WinError::kMoreData) left.push_back(ToUtf8(scheme));
    if (e == WinError::kFileNotFound || e == WinError::kMoreData) e = WinError::kSuccess;
  }
  *why = platform::DescribeWinError(e);
  return std::nullopt;
}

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
  // It answers 1 whatever happened: what is left tells.
  std::string why;
  const std::optional<std::vector<std::string>> left = StoredLists(ctx.platform().registry(), &why);
  const std::string store = ctx.StoreName(RegistryRoot::kLocalMachine);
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
