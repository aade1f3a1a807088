// active-scheme, update-machine, delete-stored, repair.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "datafiles/friendly_name.h"
#include "datafiles/guid_text.h"
#include "library_calls.h"
#include "platform/text.h"
#include "registry/scheme_identity.h"

namespace dezodi::cli {
namespace {

// The scheme's GUID and the operating system's name for it, for display,
// read as the library reads them; what cannot be read stays empty.
void DescribeScheme(Context& ctx, int32_t scheme, std::string* guid_text, std::string* name) {
  ZELCHAR text[512] = {};
  uint32_t chars = 512;
  if (!GetSchemeGUID(ctx.platform().registry(), text, &chars, scheme)) return;
  const ZELString guid_string = FromBuffer(text, std::min<uint32_t>(chars, 512));
  *guid_text = ToUtf8(guid_string);
  platform::Guid guid;
  if (!ParseGuidText(guid_string, &guid)) return;
  ZELString friendly;
  if (ReadFriendlyName(ctx.platform().power(), guid, &friendly)) *name = ToUtf8(friendly);
}

void RunActiveScheme(Context& ctx) {
  ctx.StartLibrary();
  Output& out = ctx.out();
  std::optional<int32_t> scheme = ActiveScheme(out);
  out.doc()["scheme"] = scheme ? nlohmann::json(*scheme) : nlohmann::json(nullptr);
  if (!scheme) return;
  std::string guid, name;
  DescribeScheme(ctx, *scheme, &guid, &name);
  out.doc()["guid"] = guid.empty() ? nlohmann::json(nullptr) : nlohmann::json(guid);
  out.doc()["name"] = name.empty() ? nlohmann::json(nullptr) : nlohmann::json(name);
  out.text() << "Active scheme: " << *scheme;
  if (!name.empty()) out.text() << " \"" << name << "\"";
  if (!guid.empty()) out.text() << " (" << guid << ")";
  out.text() << "\n";
}

void RunUpdateMachine(Context& ctx, const std::string& scheme_text) {
  ctx.StartLibrary();
  Output& out = ctx.out();
  int32_t scheme = ParseScheme(scheme_text);
  int32_t result = ZEL_cmd_UpdateHKLM(scheme);
  out.doc()["scheme"] = scheme;
  out.doc()["result"] = result;
  if (!result) {
    out.WriteFailed("ZEL_cmd_UpdateHKLM(" + std::to_string(scheme) + ")", result,
                    "no write access to the machine-wide store, nothing stored for the current "
                    "user in this scheme, or the registry could not store the copy");
    return;
  }
  out.text() << "ZEL_cmd_UpdateHKLM(" << scheme
             << ") = 1: the current user's values and commands are now machine-wide\n";
}

void RunDeleteStored(Context& ctx) {
  ctx.StartLibrary();
  int32_t result = ZEL_cmd_DeleteRegistry();
  ctx.out().doc()["result"] = result;
  ctx.out().text() << "ZEL_cmd_DeleteRegistry() = " << result
                   << ": stored machine-wide command lists removed where access allowed\n";
}

void RunRepair(Context& ctx, bool remove) {
  ctx.StartLibrary();
  Output& out = ctx.out();
  int32_t policy = ZEL_cmd_RepairRegistry(remove ? 1 : 0);
  out.doc()["delete"] = remove;
  out.doc()["result"] = policy;
  out.doc()["fallback_policy"] = policy >= 0 ? nlohmann::json(policy) : nlohmann::json(nullptr);
  out.text() << "ZEL_cmd_RepairRegistry(" << (remove ? 1 : 0) << ") = " << policy << ": ";
  if (policy >= 0) {
    out.text() << "the current power policy is broken; fall back to policy " << policy << "\n";
  } else {
    out.text() << "nothing to fall back to (the current policy is intact, no intact policy "
                  "exists, or the policies cannot be read)\n";
  }
}

}  // namespace

void AddMaintenanceCommands(CLI::App& app, Context& ctx) {
  app.add_subcommand("active-scheme",
                     "ZEL_cmd_GetActiveScheme: the operating system's active scheme")
      ->callback([&ctx] { RunActiveScheme(ctx); });

  auto* update = app.add_subcommand(
      "update-machine",
      "ZEL_cmd_UpdateHKLM: copy the current user's data of a scheme machine-wide");
  auto scheme = std::make_shared<std::string>();
  update->add_option("--scheme", *scheme, "Scheme number")->required();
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
