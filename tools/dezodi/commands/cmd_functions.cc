// functions, show, get, set, defaults: one function or all of them. The
// reading ones run the library's core over the overlay; set stores through
// the export.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/core.h"
#include "output/text_table.h"

namespace dezodi::cli {
namespace {

std::string TypeName(uint32_t type) {
  if (type == 1) return "select on/off";
  if (type == 2) return "switch power status";
  return "unknown";
}

std::string HexFlag(uint32_t flag) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", flag);
  return buf;
}

nlohmann::json OptionalValues(const FunctionInfo& f, const std::optional<ZELValueArray>& values,
                              const Choices& choices) {
  return values ? ValuesJson(f, *values, choices) : nlohmann::json(nullptr);
}

std::string ApplyHint(int32_t scheme) { return "dezodi apply --scheme " + std::to_string(scheme); }

void RunFunctions(Context& ctx, const SchemeOption& option) {
  Output& out = ctx.out();
  out.doc()["command"] = "functions";
  std::optional<int32_t> scheme;
  if (!option.text.empty()) {
    scheme = ChooseScheme(ctx, option.text, option.force);
    if (!scheme) return;
  }
  const std::optional<size_t> listed = ListedFunctionCount(ctx);
  if (!listed) {
    out.Fail("the function definition file cannot be read: " + DataFilesNote(ctx));
    return;
  }
  std::vector<FunctionInfo> functions = LoadedFunctions(ctx);
  if (functions.empty()) out.Warn("no functions are loaded: " + DataFilesNote(ctx));
  if (*listed > functions.size()) {
    out.Warn(std::to_string(*listed - functions.size()) +
             " listed functions are not loaded (a type other than 1 and 2; `dezodi check` "
             "tells more)");
  }

  nlohmann::json list = nlohmann::json::array();
  TextTable table({"ID", "Name", "Type", "Group", "Flag", "Params"});
  if (scheme) {
    table.AddColumn("Values in scheme " + std::to_string(*scheme));
    table.AddColumn("Pending");
  }
  std::vector<FunctionInfo> without;
  for (const FunctionInfo& f : functions) {
    nlohmann::json j = FunctionJson(f);
    std::vector<std::string> row = {IdText(f.id),           f.name,
                                    std::to_string(f.type), std::to_string(f.group),
                                    HexFlag(f.flag),        std::to_string(f.parameter_count)};
    if (scheme) {
      Choices choices = LoadChoices(ctx, f);
      SchemeValues v = ReadSchemeValues(ctx, f, *scheme);
      j["current"] = OptionalValues(f, v.current, choices);
      j["pending"] = v.pending() ? ValuesJson(f, *v.user, choices) : nlohmann::json(nullptr);
      row.push_back(v.current ? ValuesText(f, *v.current, choices) : "(no values, no defaults)");
      row.push_back(v.pending() ? ValuesText(f, *v.user, choices) : "");
      if (!v.current) without.push_back(f);
    }
    list.push_back(j);
    table.AddRow(row);
  }
  if (scheme) WarnWithoutValues(ctx, *scheme, without, "shown as (no values, no defaults)");
  out.doc()["count"] = functions.size();
  out.doc()["functions"] = list;
  table.Print(out.text());
  out.text() << *listed << " functions listed, " << functions.size() << " loaded\n";
}

void RunShow(Context& ctx, const std::string& id_text, const SchemeOption& option) {
  Output& out = ctx.out();
  out.doc()["command"] = "show";
  FunctionInfo f = FindFunction(ctx, ParseId(id_text));
  out.doc()["id"] = static_cast<int32_t>(f.id);
  std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
  Choices choices = LoadChoices(ctx, f);

  std::ostream& t = out.text();
  t << "Function " << IdText(f.id) << ": " << f.name << "\n"
    << "  type " << f.type << " (" << TypeName(f.type) << "), group " << f.group << ", flag "
    << HexFlag(f.flag) << (f.common() ? " (values common to all schemes)" : "") << ", "
    << f.parameter_count << (f.parameter_count == 1 ? " parameter" : " parameters") << "\n";
  nlohmann::json choice_list = nlohmann::json::array();
  for (size_t i = 0; i < choices.size(); ++i) {
    nlohmann::json labels = nlohmann::json::array(), values = nlohmann::json::array();
    if (f.type == 2) {
      t << "\n  " << ParameterName(f, i) << " choices:\n";
      TextTable table({"Pos", "Label", "Value"}, 4);
      for (size_t k = 0; k < choices[i].size(); ++k) {
        table.AddRow({std::to_string(k), choices[i][k].label, std::to_string(choices[i][k].value)});
        labels.push_back(choices[i][k].label);
        values.push_back(choices[i][k].value);
      }
      table.Print(t);
    }
    choice_list.push_back(
        {{"parameter", ParameterName(f, i)}, {"labels", labels}, {"values", values}});
  }
  out.doc()["function"] = FunctionJson(f);
  out.doc()["choices"] = choice_list;
  if (!scheme) return;

  SchemeValues v = ReadSchemeValues(ctx, f, *scheme);
  ZELValueArray defaults;
  bool has_defaults = ReadDefaults(ctx, f.id, *scheme, &defaults);
  const char* source = v.machine ? "machine-wide" : "defaults";
  t << "\n  scheme " << *scheme << ":\n";
  t << "    current  "
    << (v.current ? ValuesText(f, *v.current, choices) : "(no values, no defaults)")
    << (v.current ? std::string("  (") + source + ")" : "") << "\n";
  if (v.pending()) {
    t << "    pending  " << ValuesText(f, *v.user, choices) << "  (stored for you; "
      << ApplyHint(*scheme) << " makes them current)\n";
  }
  t << "    defaults " << (has_defaults ? ValuesText(f, defaults, choices) : "(none)") << "\n";
  out.doc()["current"] = OptionalValues(f, v.current, choices);
  out.doc()["source"] = v.current ? nlohmann::json(source) : nlohmann::json(nullptr);
  out.doc()["pending"] = v.pending() ? ValuesJson(f, *v.user, choices) : nlohmann::json(nullptr);
  out.doc()["defaults"] = has_defaults ? ValuesJson(f, defaults, choices) : nlohmann::json(nullptr);
  if (!v.current) WarnWithoutValues(ctx, *scheme, {f}, "shown as (no values, no defaults)");
}

void RunGet(Context& ctx, const std::string& id_text, const SchemeOption& option, bool user) {
  Output& out = ctx.out();
  out.doc()["command"] = "get";
  FunctionInfo f = FindFunction(ctx, ParseId(id_text));
  out.doc()["id"] = static_cast<int32_t>(f.id);
  std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
  if (!scheme) return;
  Choices choices = LoadChoices(ctx, f);
  SchemeValues v = ReadSchemeValues(ctx, f, *scheme);
  out.doc()["store"] = user ? "per-user" : "machine-wide";
  if (v.fault) {
    out.Fail(v.fault_text + ": what is stored cannot be told");
    return;
  }
  const std::optional<ZELValueArray>& shown = user ? v.user : v.current;
  if (!shown) {
    out.doc()["values"] = nullptr;
    if (user) {
      out.text() << "(nothing stored for the current user: " << ctx.StoreName(Store::kUser)
                 << ")\n";
    } else {
      out.Fail("function " + IdText(f.id) +
               " has neither machine-wide values nor defaults in scheme " +
               std::to_string(*scheme) + ": " + NoDefaultsCause(ctx, *scheme, f));
    }
    return;
  }
  out.doc().update(ValuesJson(f, *shown, choices));
  if (!user) out.doc()["source"] = v.machine ? "machine-wide" : "defaults";
  out.doc()["pending"] = v.pending();
  out.text() << ValuesText(f, *shown, choices) << "\n";
  if (!user && v.pending())
    out.text() << "(pending for you: " << ValuesText(f, *v.user, choices) << "; "
               << ApplyHint(*scheme) << ")\n";
}

void RunDefaults(Context& ctx, const std::string& id_text, const SchemeOption& option) {
  Output& out = ctx.out();
  out.doc()["command"] = "defaults";
  FunctionInfo f = FindFunction(ctx, ParseId(id_text));
  out.doc()["id"] = static_cast<int32_t>(f.id);
  std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
  if (!scheme) return;
  Choices choices = LoadChoices(ctx, f);
  ZELValueArray values;
  const bool result = ReadDefaults(ctx, f.id, *scheme, &values);
  out.doc().update(ValuesJson(f, values, choices));
  out.text() << ValuesText(f, values, choices) << "\n";
  if (!result) {
    out.Fail(std::string("no complete defaults for function ") + IdText(f.id) + " in scheme " +
             std::to_string(*scheme) + ": " +
             (values.empty() ? "the scheme has no GUID or friendly name, or "
                             : "a parameter has none (999), or ") +
             DataFilesNote(ctx));
  }
}

struct SetRequest {
  std::string id;
  std::vector<std::string> values;
  std::string ac, dc;
  bool apply = false;
};

// Under sudo (or --for-user): the values go to that user's own store, and
// with `apply` machine-wide too; when the copy machine-wide fails, their
// store gets back what it held, so that the run stores nothing.
void SetForUser(Context& ctx, const std::string& user, const FunctionInfo& f, int32_t scheme,
                const ZELValueArray& values, const Choices& choices, bool apply) {
  Output& out = ctx.out();
  if (apply && !ctx.CheckWritable(Store::kMachine)) return;
  // What their store holds now, read from its copy.
  const std::optional<ZELValueArray> before = StoredUserValues(ctx, f, scheme);
  if (!StoreForUser(ctx, user, f, scheme, values)) {
    out.Fail("the per-user store of " + user + " refused the values (their store is written as " +
             user + "); nothing was stored");
    return;
  }
  ctx.ForgetReading();
  out.doc()["pending"] = !apply;
  out.text() << "function " << IdText(f.id) << ", scheme " << scheme << ": stored for " << user
             << ": " << ValuesText(f, values, choices) << "\n";
  if (!apply) {
    out.text() << "pending: the host gets them after sudo " << ApplyHint(scheme) << "\n";
    return;
  }
  if (ApplySchemeForUser(ctx, scheme, user)) {
    ctx.ForgetReading();
    ShowHostView(ctx, scheme);
    return;
  }
  if (StoreForUser(ctx, user, f, scheme, before)) {
    out.Fail("nothing was stored: " + user + "'s store has the values it held before");
  } else {
    out.Fail("the values stay stored for " + user + " only, not machine-wide: their old values " +
             "could not be put back");
  }
}

void RunSet(Context& ctx, const SetRequest& request, const SchemeOption& option) {
  Output& out = ctx.out();
  out.doc()["command"] = "set";
  FunctionInfo f = FindFunction(ctx, ParseId(request.id));
  out.doc()["id"] = static_cast<int32_t>(f.id);
  std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
  if (!scheme) return;
  Choices choices = LoadChoices(ctx, f);
  AddOtherLanguages(ctx, f, &choices);
  const bool one_side = !request.ac.empty() || !request.dc.empty();
  ZELValueArray values;
  if (one_side) {
    if (!request.values.empty()) throw UsageError("give the values or --ac/--dc, not both");
    if (f.type != 2 || f.parameter_count != 2)
      throw UsageError("function " + IdText(f.id) + " has no AC and DC sides: give its value");
    // The other side stays as the user has it, else as the host has it.
    SchemeValues v = ReadSchemeValues(ctx, f, *scheme);
    if (v.fault) {
      out.Fail(v.fault_text + ", so the side to keep is not known; nothing was stored");
      return;
    }
    const std::optional<ZELValueArray>& base = v.user ? v.user : v.current;
    if (!base || base->size() < 2) {
      throw UsageError("function " + IdText(f.id) + " has no values in scheme " +
                       std::to_string(*scheme) + " to keep a side of: give both values");
    }
    values = *base;
    values.resize(2);
    if (!request.ac.empty()) values[0] = ResolveValue(f, 0, request.ac, choices);
    if (!request.dc.empty()) values[1] = ResolveValue(f, 1, request.dc, choices);
  } else {
    if (static_cast<int32_t>(request.values.size()) != f.parameter_count) {
      throw UsageError("function " + IdText(f.id) + " takes " + std::to_string(f.parameter_count) +
                       (f.parameter_count == 1 ? " value" : " values (AC, then DC; or --ac/--dc)") +
                       ", not " + std::to_string(request.values.size()));
    }
    for (size_t i = 0; i < request.values.size(); ++i)
      values.push_back(ResolveValue(f, i, request.values[i], choices));
  }
  out.doc().update(ValuesJson(f, values, choices));
  const std::string user = ctx.acting_user();
  if (!user.empty()) {
    SetForUser(ctx, user, f, *scheme, values, choices, request.apply);
    return;
  }
  if (!ctx.CheckWritable(Store::kUser)) return;
  if (request.apply && !ctx.CheckWritable(Store::kMachine)) return;

  const std::string call =
      "ZEL_func_SetParameters(" + IdText(f.id) + ", " + std::to_string(*scheme) + ", values)";
  int32_t result = ZEL_func_SetParameters(f.id, *scheme, values);
  out.Called(call, result);
  if (!result) {
    out.WriteFailed(call, result,
                    "the per-user store refused (" + ctx.StoreName(Store::kUser) + ")");
    return;
  }
  out.doc()["pending"] = !request.apply;
  out.text() << "function " << IdText(f.id) << ", scheme " << *scheme
             << ": stored for the current user: " << ValuesText(f, values, choices) << "\n";
  if (!request.apply) {
    out.text() << "pending: the host gets them after " << ApplyHint(*scheme) << "\n";
    return;
  }
  ctx.ForgetReading();
  ApplyScheme(ctx, *scheme);
}

}  // namespace

void AddFunctionCommands(CommandApp& app, Context& ctx) {
  auto* functions = app.add_subcommand(
      "functions", "List the functions; with --scheme also what the host gets and what is pending");
  auto functions_scheme = std::make_shared<SchemeOption>();
  functions->add_option("--scheme", functions_scheme->text,
                        "Also show each function's values in scheme N");
  functions->add_flag("--force", functions_scheme->force,
                      "Use a scheme number that is no known scheme");
  functions->callback([&ctx, functions_scheme] { RunFunctions(ctx, *functions_scheme); });

  auto* show = app.add_subcommand(
      "show", "One function: its choices, current, pending and default values in a scheme");
  auto show_id = std::make_shared<std::string>();
  show->add_option("ID", *show_id, "Function identifier")->required();
  auto show_scheme = AddSchemeOption(show);
  show->callback([&ctx, show_id, show_scheme] { RunShow(ctx, *show_id, *show_scheme); });

  auto* get = app.add_subcommand(
      "get", "The values the host gets (machine-wide, else the defaults); stores nothing");
  auto get_id = std::make_shared<std::string>();
  auto get_user = std::make_shared<bool>(false);
  get->add_option("ID", *get_id, "Function identifier")->required();
  auto get_scheme = AddSchemeOption(get);
  get->add_flag("--user", *get_user, "The values stored for the current user instead");
  get->callback(
      [&ctx, get_id, get_scheme, get_user] { RunGet(ctx, *get_id, *get_scheme, *get_user); });

  auto* set = app.add_subcommand(
      "set", "Store values for the current user (pending until apply; --apply applies them)");
  auto request = std::make_shared<SetRequest>();
  set->add_option("ID", request->id, "Function identifier")->required();
  auto set_scheme = AddSchemeOption(set);
  set->add_option("V", request->values,
                  "One value per parameter (AC, then DC): a choice's label or value; "
                  "on/off or a number for a select on/off function");
  set->add_option("--ac", request->ac, "The AC value alone; DC stays as it is");
  set->add_option("--dc", request->dc, "The DC value alone; AC stays as it is");
  set->add_flag("--apply", request->apply, "Apply the scheme afterwards (as dezodi apply)");
  set->callback([&ctx, request, set_scheme] { RunSet(ctx, *request, *set_scheme); });

  auto* defaults = app.add_subcommand("defaults", "A function's default values in a scheme");
  auto defaults_id = std::make_shared<std::string>();
  defaults->add_option("ID", *defaults_id, "Function identifier")->required();
  auto defaults_scheme = AddSchemeOption(defaults);
  defaults->callback(
      [&ctx, defaults_id, defaults_scheme] { RunDefaults(ctx, *defaults_id, *defaults_scheme); });
}

}  // namespace dezodi::cli
