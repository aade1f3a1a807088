// commands, create-commands: a scheme's command records.
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "library_calls.h"
#include "text_table.h"

namespace dezodi::cli {
namespace {

void RunCommands(Context& ctx, const std::string& scheme_text) {
  ctx.StartLibrary();
  Output& out = ctx.out();
  int32_t scheme;
  if (scheme_text.empty()) {
    std::optional<int32_t> active = ActiveScheme(out);
    if (!active) return;
    scheme = *active;
  } else {
    scheme = ParseScheme(scheme_text);
  }
  out.doc()["scheme"] = scheme;
  std::optional<std::vector<tag_ZELCOMMAND>> records = LoadCommands(scheme, out);
  if (!records) return;

  nlohmann::json list = nlohmann::json::array();
  TextTable table(
      {"#", "Id", "Param0", "Param1", "Flag", "Event", "Reserved0", "State", "Reserved1"});
  for (size_t i = 0; i < records->size(); ++i) {
    const tag_ZELCOMMAND& r = (*records)[i];
    list.push_back({{"id", r.Id},
                    {"param0", r.Param0},
                    {"param1", r.Param1},
                    {"flag", r.Flag},
                    {"event", r.Event},
                    {"reserved0", r.Reserved0},
                    {"state", r.State},
                    {"reserved1", r.Reserved1}});
    table.AddRow({std::to_string(i), std::to_string(r.Id), std::to_string(r.Param0),
                  std::to_string(r.Param1), std::to_string(r.Flag), std::to_string(r.Event),
                  std::to_string(r.Reserved0), std::to_string(r.State),
                  std::to_string(r.Reserved1)});
  }
  out.doc()["count"] = records->size();
  out.doc()["commands"] = list;
  out.text() << "Scheme " << scheme << ": " << records->size() << " command records\n";
  table.Print(out.text());
}

void RunCreate(Context& ctx, const std::string& scheme_text, bool user) {
  ctx.StartLibrary();
  Output& out = ctx.out();
  int32_t scheme = ParseScheme(scheme_text);
  const char* name = user ? "ZEL_func_CreateCommandsCU" : "ZEL_func_CreateCommands";
  int32_t result = user ? ZEL_func_CreateCommandsCU(scheme) : ZEL_func_CreateCommands(scheme);
  out.doc()["scheme"] = scheme;
  out.doc()["result"] = result;
  if (!result) {
    out.WriteFailed(std::string(name) + "(" + std::to_string(scheme) + ")", result,
                    "the list could not be stored for the current user");
    return;
  }
  out.text() << name << "(" << scheme << ") = " << result
             << ": the command list is stored for the current user\n";
}

}  // namespace

void AddCommandRecordCommands(CLI::App& app, Context& ctx) {
  auto* commands = app.add_subcommand(
      "commands", "ZEL_cmd_GetCommandCount and ZEL_cmd_GetCommand: a scheme's command records");
  auto scheme = std::make_shared<std::string>();
  commands->add_option("--scheme", *scheme, "Scheme number (default: the active scheme)");
  commands->callback([&ctx, scheme] { RunCommands(ctx, *scheme); });

  auto* create = app.add_subcommand(
      "create-commands",
      "ZEL_func_CreateCommands: generate a scheme's list and store it for the current user");
  auto create_scheme = std::make_shared<std::string>();
  auto user = std::make_shared<bool>(false);
  create->add_option("--scheme", *create_scheme, "Scheme number")->required();
  create->add_flag("--user", *user,
                   "ZEL_func_CreateCommandsCU: generate from the current user's values");
  create->callback([&ctx, create_scheme, user] { RunCreate(ctx, *create_scheme, *user); });
}

}  // namespace dezodi::cli
