// schemes, active-scheme, set-active: the operating system's power schemes.
#include <memory>
#include <string>

#include "commands/commands.h"
#include "core/core.h"
#include "output/text_table.h"
#include "system/sample_data.h"

namespace dezodi::cli {
namespace {

// Lists the power schemes, shows the active one and switches to another. The three commands share
// ListSchemes as their source and fill both the JSON document and the text output. Listing reports
// a failed read as an error, but an empty list only as a warning. Switching reads the active
// scheme back after the change and reports success only when it is the one asked for.
void RunSchemes(Context& ctx) {
  Output& out = ctx.out();
  out.doc()["command"] = "schemes";
  std::string failure;
  std::vector<SchemeInfo> schemes = ListSchemes(ctx, &failure);
  if (!failure.empty()) {
    out.Fail(failure + ": the schemes cannot be listed");
    return;
  }
  nlohmann::json list = nlohmann::json::array();
  TextTable table({"", "Scheme", "GUID", "Name"});
  // Stays null when no scheme is marked active, so the document tells "none" apart from scheme 0.
  nlohmann::json active = nullptr;
  for (const auto& s : schemes) {
    list.push_back(SchemeJson(s));
    if (s.active) active = s.number;
    table.AddRow({s.active ? "*" : "", std::to_string(s.number), s.guid, s.name});
  }
  out.doc()["schemes"] = list;
  out.doc()["active"] = active;
  // The document already holds the empty list and the null by now; returning here only spares the
  // reader a table without rows.
  if (schemes.empty()) {
    out.Warn("no schemes: the machine-wide store (" + ctx.StoreName(Store::kMachine) +
             ") holds no scheme numbers; import the operating system's power data (" +
             SampleImportCommand() + ")");
    return;
  }
  table.Print(out.text());
  if (active.is_null()) out.Warn("none of them is the operating system's active scheme");
}

void RunActiveScheme(Context& ctx) {
  Output& out = ctx.out();
  out.doc()["command"] = "active-scheme";
  std::optional<int32_t> scheme = ChooseScheme(ctx, "", false);
  if (!scheme) {
    out.doc()["scheme"] = nullptr;
    return;
  }
  // ChooseScheme yields a bare number, so the list is searched again for the name and GUID that go
  // with it.
  for (const auto& s : ListSchemes(ctx)) {
    if (s.number != *scheme) continue;
    // Merges the scheme's fields into the top level, beside "command", instead of nesting them.
    out.doc().update(SchemeJson(s));
    out.text() << "Active scheme: " << s.number;
    if (!s.name.empty()) out.text() << " \"" << s.name << "\"";
    if (!s.guid.empty()) out.text() << " (" << s.guid << ")";
    out.text() << "\n";
  }
}

void RunSetActive(Context& ctx, const std::string& text) {
  Output& out = ctx.out();
  out.doc()["command"] = "set-active";
  std::vector<SchemeInfo> schemes = ListSchemes(ctx);
  // Force stays off because the search below needs a number that is in `schemes`.
  const int32_t number = ResolveScheme(ctx, schemes, text, /*force=*/false);
  // Points into `schemes`, which must not be changed or go away while the target is in use.
  const SchemeInfo* target = nullptr;
  for (const auto& s : schemes) {
    if (s.number == number) target = &s;
  }
  out.doc()["scheme"] = number;
  if (target->guid.empty()) {
    out.Fail("scheme " + std::to_string(number) + " has no SchemeGUID: nothing to make active");
    return;
  }
  if (!MakeSchemeActive(ctx, *target)) return;
  // Without this the check below could be answered from readings taken before the change.
  ctx.ForgetReading();
  const int32_t now = ActiveScheme(ctx);
  // If 2 was asked for and 0 is read back, the command fails and names 0, even though
  // MakeSchemeActive reported success.
  if (now != number) {
    out.Fail("the active scheme is still " + std::to_string(now) +
             " as the library reads it: the change did not reach the registry");
    return;
  }
  out.text() << "Active scheme: " << number;
  if (!target->name.empty()) out.text() << " \"" << target->name << "\"";
  out.text() << "\n";
}

}  // namespace

void AddSchemeCommands(CommandApp& app, Context& ctx) {
  app.add_subcommand("schemes", "The power schemes the library sees; * marks the active one")
      ->callback([&ctx] { RunSchemes(ctx); });
  app.add_subcommand("active-scheme", "The operating system's active scheme")->callback([&ctx] {
    RunActiveScheme(ctx);
  });
  auto* set_active = app.add_subcommand("set-active", "Make a scheme the active one");
  // Shared with the callback, since the parser fills it after this function has returned.
  auto number = std::make_shared<std::string>();
  set_active->add_option("SCHEME", *number, "Scheme number, GUID or name")->required();
  set_active->callback([&ctx, number] { RunSetActive(ctx, *number); });
}

}  // namespace dezodi::cli
