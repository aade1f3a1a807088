// apply, status: making the current user's pending values the host's, and
// seeing where each value stands.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/core.h"
#include "output/text_table.h"

namespace dezodi::cli {
namespace {

bool SameRecords(const std::vector<tag_ZELCOMMAND>& a, const std::vector<tag_ZELCOMMAND>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const tag_ZELCOMMAND& x = a[i];
    const tag_ZELCOMMAND& y = b[i];
    if (x.Id != y.Id || x.Param0 != y.Param0 || x.Param1 != y.Param1 || x.Flag != y.Flag ||
        x.Event != y.Event || x.Reserved0 != y.Reserved0 || x.State != y.State ||
        x.Reserved1 != y.Reserved1)
      return false;
  }
  return true;
}

void RunApply(Context& ctx, const SchemeOption& option, const std::string& for_user) {
  ctx.out().doc()["command"] = "apply";
  std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
  if (!scheme) return;
  const std::string user = ApplyingUser(for_user.empty() ? ctx.for_user : for_user);
  if (user.empty()) {
    ApplyScheme(ctx, *scheme);
    return;
  }
  WarnRecordsWithoutValues(ctx, *scheme, /*user=*/true);
  if (!ApplySchemeForUser(ctx, *scheme, user)) return;
  ctx.ForgetReading();
  ShowHostView(ctx, *scheme);
}

void RunStatus(Context& ctx, const SchemeOption& option) {
  Output& out = ctx.out();
  out.doc()["command"] = "status";
  std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
  if (!scheme) return;

  TextTable table({"ID", "Name", "Host gets", "Pending (yours)"});
  nlohmann::json list = nlohmann::json::array();
  bool any_pending = false;
  std::vector<FunctionInfo> without;
  for (const FunctionInfo& f : LoadedFunctions(ctx)) {
    Choices choices = LoadChoices(ctx, f);
    SchemeValues v = ReadSchemeValues(ctx, f, *scheme);
    any_pending = any_pending || v.pending();
    nlohmann::json j = {{"id", static_cast<int32_t>(f.id)}, {"name", f.name}};
    j["machine"] = v.machine ? ValuesJson(f, *v.machine, choices) : nlohmann::json(nullptr);
    j["current"] = v.current ? ValuesJson(f, *v.current, choices) : nlohmann::json(nullptr);
    j["source"] = v.machine ? nlohmann::json("machine-wide")
                            : (v.current ? nlohmann::json("defaults") : nlohmann::json(nullptr));
    if (!v.current) without.push_back(f);
    j["user"] = v.user ? ValuesJson(f, *v.user, choices) : nlohmann::json(nullptr);
    j["pending"] = v.pending();
    list.push_back(j);
    std::string current = v.current ? ValuesText(f, *v.current, choices) : "(none)";
    if (v.current && !v.machine) current += " (defaults)";
    table.AddRow(
        {IdText(f.id), f.name, current, v.pending() ? ValuesText(f, *v.user, choices) : ""});
  }

  WarnWithoutValues(ctx, *scheme, without, "shown as (none)");

  // The stored list against the lists the two sets of values give.
  const std::optional<std::vector<tag_ZELCOMMAND>> stored_list = StoredRecords(ctx, *scheme);
  const bool has_stored = stored_list.has_value();
  const std::vector<tag_ZELCOMMAND> stored = stored_list.value_or(std::vector<tag_ZELCOMMAND>());
  const std::vector<tag_ZELCOMMAND> from_current = GeneratedRecords(ctx, *scheme, false);
  const std::vector<tag_ZELCOMMAND> from_user = GeneratedRecords(ctx, *scheme, true);
  const bool agrees_current = has_stored && SameRecords(stored, from_current);
  const bool agrees_user = has_stored && SameRecords(stored, from_user);
  out.doc()["functions"] = list;
  out.doc()["list"] = {
      {"stored", has_stored},
      {"count", has_stored ? nlohmann::json(stored.size()) : nlohmann::json(nullptr)},
      {"agrees_with_current", agrees_current},
      {"agrees_with_pending", agrees_user}};
  out.doc()["pending"] = any_pending;

  std::ostream& t = out.text();
  t << "Scheme " << *scheme << ":\n";
  table.Print(t);
  if (!has_stored) {
    t << "No list is stored machine-wide: the host gets one generated from the values above.\n";
  } else if (agrees_current) {
    t << "The stored list (" << stored.size()
      << " records) agrees with the values the host gets.\n";
  } else {
    t << "The stored list (" << stored.size()
      << " records) does not agree with the values the host gets: it carries other values.\n";
  }
  if (any_pending)
    t << "Pending values: `dezodi apply --scheme " << *scheme << "` makes them the host's.\n";
}

}  // namespace

bool ApplyScheme(Context& ctx, int32_t scheme) {
  Output& out = ctx.out();
  if (!ctx.CheckWritable(Store::kUser) || !ctx.CheckWritable(Store::kMachine)) return false;
  WarnRecordsWithoutValues(ctx, scheme, /*user=*/true);
  const std::string arg = std::to_string(scheme);
  int32_t created = ZEL_func_CreateCommandsCU(scheme);
  out.Called("ZEL_func_CreateCommandsCU(" + arg + ")", created);
  if (!created) {
    out.WriteFailed(
        "ZEL_func_CreateCommandsCU(" + arg + ")", created,
        "the list could not be stored for the current user (" + ctx.StoreName(Store::kUser) + ")");
    return false;
  }
  int32_t copied = ZEL_cmd_UpdateHKLM(scheme);
  out.Called("ZEL_cmd_UpdateHKLM(" + arg + ")", copied);
  if (!copied) {
    out.ExportFailed("ZEL_cmd_UpdateHKLM(" + arg + ")", copied,
                     "the copy to the machine-wide store failed (" +
                         ctx.StoreName(Store::kMachine) +
                         "); nothing was stored machine-wide, the list stays stored for the "
                         "current user");
    return false;
  }
  out.text() << "scheme " << scheme
             << ": your values and the list generated from them are now machine-wide\n";
  ctx.ForgetReading();
  ShowHostView(ctx, scheme);
  return true;
}

void AddApplyCommands(CommandApp& app, Context& ctx) {
  auto* apply = app.add_subcommand(
      "apply",
      "Make the current user's pending values of a scheme the host's: generate the list from "
      "them and copy values and list machine-wide, then show the records");
  auto scheme = AddSchemeOption(apply);
  auto for_user = std::make_shared<std::string>();
  apply->add_option("--for-user", *for_user,
                    "Apply that user's pending values (POSIX, as root; under sudo the user who "
                    "ran it is taken)");
  apply->callback([&ctx, scheme, for_user] { RunApply(ctx, *scheme, *for_user); });

  auto* status = app.add_subcommand(
      "status",
      "Per function: what the host gets, your pending value; whether the stored list agrees");
  auto status_scheme = AddSchemeOption(status);
  status->callback([&ctx, status_scheme] { RunStatus(ctx, *status_scheme); });
}

}  // namespace dezodi::cli
