// commands, create-commands: a scheme's command records.
#include <memory>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "core/core.h"

namespace dezodi::cli {
namespace {

// ZEL_cmd_GetCommand takes no capacity and builds the list afresh, so the
// list may have grown since the count was taken (another process changing
// the registry): leave room beyond the count.
constexpr size_t kSpareRecords = 256;

void Show(Output& out, int32_t scheme, const std::string& source,
          const std::vector<tag_ZELCOMMAND>& records) {
  out.doc()["source"] = source;
  out.doc()["count"] = records.size();
  out.doc()["commands"] = RecordsJson(records);
  out.text() << "Scheme " << scheme << ": " << records.size() << " command records (" << source
             << ")\n";
  PrintRecords(out.text(), records);
  WarnIfUnreadable(out, records.size(), scheme);
}

}  // namespace

// What the host would get, over the overlay: the stored machine-wide list,
// else one generated from the machine-wide values or the defaults.
void ShowHostView(Context& ctx, int32_t scheme) {
  const bool has_stored = StoredRecords(ctx, scheme).has_value();
  if (!has_stored) WarnRecordsWithoutValues(ctx, scheme, /*user=*/false);
  const std::optional<std::vector<tag_ZELCOMMAND>> list = HostRecords(ctx, scheme);
  if (!list) {
    ctx.out().Fail("the library could not make the list of scheme " + std::to_string(scheme));
    return;
  }
  Show(ctx.out(), scheme,
       has_stored ? "stored machine-wide"
                  : "generated from the machine-wide values or the defaults; nothing is stored",
       *list);
}

namespace {

// The list apply would make machine-wide, generated over the overlay.
void ShowUserView(Context& ctx, int32_t scheme) {
  WarnRecordsWithoutValues(ctx, scheme, /*user=*/true);
  Show(ctx.out(), scheme,
       "generated from the current user's values (the defaults where none); nothing is stored",
       GeneratedRecords(ctx, scheme, /*from_user=*/true));
}

// The manager's request as a host makes it: may store a generated list for
// the current user.
void StoreThroughExports(Context& ctx, int32_t scheme) {
  Output& out = ctx.out();
  if (!ctx.CheckWritable(Store::kUser)) return;
  const std::string arg = std::to_string(scheme);
  int32_t count = ZEL_cmd_GetCommandCount(scheme);
  out.Called("ZEL_cmd_GetCommandCount(" + arg + ")", count);
  if (count < 0) {
    out.ExportFailed("ZEL_cmd_GetCommandCount(" + arg + ")", count,
                     "no list stored and a generated one could not be stored (" +
                         ctx.StoreName(Store::kUser) + ")");
    return;
  }
  tag_ZELCOMMAND blank{};
  blank.Size = sizeof(tag_ZELCOMMAND);  // never written by the library: set it as a host does
  std::vector<tag_ZELCOMMAND> records(static_cast<size_t>(count) + kSpareRecords, blank);
  int32_t result = ZEL_cmd_GetCommand(scheme, records.data());
  out.Called("ZEL_cmd_GetCommand(" + arg + ", records)", result);
  if (!result) {
    out.ExportFailed("ZEL_cmd_GetCommand(" + arg + ", records)", result);
    return;
  }
  records.resize(static_cast<size_t>(count));
  Show(out, scheme, "through the exports, as a host gets it", records);
}

struct CommandsRequest {
  bool user = false;
  bool store = false;
};

void RunCommands(Context& ctx, const CommandsRequest& request, const SchemeOption& option) {
  ctx.out().doc()["command"] = "commands";
  if (request.user && request.store) throw UsageError("--user and --store exclude each other");
  std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
  if (!scheme) return;
  if (request.store) {
    StoreThroughExports(ctx, *scheme);
  } else if (request.user) {
    ShowUserView(ctx, *scheme);
  } else {
    ShowHostView(ctx, *scheme);
  }
}

void RunCreate(Context& ctx, const SchemeOption& option, bool user) {
  Output& out = ctx.out();
  out.doc()["command"] = "create-commands";
  std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
  if (!scheme) return;
  if (!ctx.CheckWritable(Store::kUser)) return;
  WarnRecordsWithoutValues(ctx, *scheme, user);
  const std::string call =
      std::string(user ? "ZEL_func_CreateCommandsCU" : "ZEL_func_CreateCommands") + "(" +
      std::to_string(*scheme) + ")";
  int32_t result = user ? ZEL_func_CreateCommandsCU(*scheme) : ZEL_func_CreateCommands(*scheme);
  out.Called(call, result);
  if (!result) {
    out.WriteFailed(
        call, result,
        "the list could not be stored for the current user (" + ctx.StoreName(Store::kUser) + ")");
    return;
  }
  out.text() << call
             << " = 1: the list is stored for the current user; `dezodi update-machine --scheme "
             << *scheme << "` copies it machine-wide (`dezodi apply` does both)\n";
}

}  // namespace

void AddCommandRecordCommands(CommandApp& app, Context& ctx) {
  auto* commands = app.add_subcommand(
      "commands", "The command records the host gets for a scheme; stores nothing (but --store)");
  auto request = std::make_shared<CommandsRequest>();
  auto scheme = AddSchemeOption(commands);
  commands->add_flag("--user", request->user,
                     "The records generated from the current user's values (what apply makes "
                     "machine-wide)");
  commands->add_flag("--store", request->store,
                     "Ask through ZEL_cmd_GetCommandCount/ZEL_cmd_GetCommand as a host does: "
                     "stores a generated list for the current user");
  commands->callback([&ctx, request, scheme] { RunCommands(ctx, *request, *scheme); });

  auto* create = app.add_subcommand(
      "create-commands",
      "ZEL_func_CreateCommands: generate a scheme's list and store it for the current user");
  auto create_scheme = AddSchemeOption(create);
  auto user = std::make_shared<bool>(false);
  create->add_flag("--user", *user,
                   "ZEL_func_CreateCommandsCU: generate from the current user's values");
  create->callback([&ctx, create_scheme, user] { RunCreate(ctx, *create_scheme, *user); });
}

}  // namespace dezodi::cli
