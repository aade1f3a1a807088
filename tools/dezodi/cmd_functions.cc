// functions, show, get, set, defaults: the ZEL_func_ exports of one function
// or of all of them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "datafiles/data_file_vocabulary.h"
#include "library_calls.h"
#include "platform/text.h"
#include "registry/registry_paths.h"
#include "registry/zel_registry.h"
#include "text_table.h"

namespace dezodi::cli {
namespace {

std::string TypeName(uint32_t type) {
  if (type == vocabulary::kSelectOnOffType) return "select on/off";
  if (type == vocabulary::kSwitchPowerStatusType) return "switch power status";
  return "unknown";
}

// The longest result is "0x" with eight digits and the terminator, 11 characters, so the buffer of
// 16 does not cut it. A flag of 26 gives "0x1a".
std::string HexFlag(uint32_t flag) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", flag);
  return buf;
}

std::vector<std::vector<Choice>> AllChoices(const FunctionInfo& f, Output& out) {
  std::vector<std::vector<Choice>> all;
  for (int32_t i = 0; i < f.parameter_count; ++i) all.push_back(LoadChoices(f, i, out));
  return all;
}

const std::vector<Choice>& ChoicesOf(const std::vector<std::vector<Choice>>& all, size_t index) {
  static const std::vector<Choice> kNone;
  return index < all.size() ? all[index] : kNone;
}

// "AC 10 minutes (600), DC 5 minutes (300)"
std::string ValuesText(const FunctionInfo& f, const ZELValueArray& values,
                       const std::vector<std::vector<Choice>>& choices) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!text.empty()) text += ", ";
    text += ParameterName(f, static_cast<int32_t>(i)) + " " +
            ValueText(values[i], ChoicesOf(choices, i));
  }
  return text.empty() ? "(none)" : text;
}

nlohmann::json ValuesJson(const FunctionInfo& f, const ZELValueArray& values,
                          const std::vector<std::vector<Choice>>& choices) {
  nlohmann::json list = nlohmann::json::array();
  for (size_t i = 0; i < values.size(); ++i) {
    nlohmann::json v = ValueJson(values[i], ChoicesOf(choices, i));
    v["parameter"] = ParameterName(f, static_cast<int32_t>(i));
    list.push_back(v);
  }
  return list;
}

nlohmann::json FunctionJson(const FunctionInfo& f) {
  return {{"id", f.id},       {"name", f.name}, {"type", f.type},
          {"group", f.group}, {"flag", f.flag}, {"parameter_count", f.parameter_count}};
}

std::string Args(uint32_t id, int32_t scheme) { return IdText(id) + ", " + std::to_string(scheme); }

int32_t SchemeOrActive(const std::string& scheme_text, Output& out, bool* ok) {
  *ok = true;
  if (!scheme_text.empty()) return ParseScheme(scheme_text);
  std::optional<int32_t> active = ActiveScheme(out);
  *ok = active.has_value();
  return active.value_or(-1);
}

void RunFunctions(Context& ctx, const std::string& scheme_text) {
  ctx.StartLibrary();
  Output& out = ctx.out();
  std::optional<int32_t> scheme;
  if (!scheme_text.empty()) scheme = ParseScheme(scheme_text);
  ZELValueArray ids;
  if (!ZEL_func_GetFunctionIDs(ids)) {
    out.ExportFailed("ZEL_func_GetFunctionIDs(ids)", 0,
                     "the function definition file cannot be read");
    return;
  }
  int32_t count = ZEL_func_GetFunctionCount();
  out.doc()["count"] = count;
  if (scheme) out.doc()["scheme"] = *scheme;
  nlohmann::json list = nlohmann::json::array();

  TextTable table({"ID", "Name", "Type", "Group", "Flag", "Params"});
  if (scheme) table.AddColumn("Values in scheme " + std::to_string(*scheme));
  for (uint32_t id : ids) {
    std::optional<FunctionInfo> f = LoadFunction(id, out);
    if (!f) {
      list.push_back({{"id", id}, {"loaded", false}});
      table.AddRow({IdText(id), "(not loaded)"});
      continue;
    }
    nlohmann::json j = FunctionJson(*f);
    std::vector<std::string> row = {IdText(id),
                                    f->name,
                                    std::to_string(f->type),
                                    std::to_string(f->group),
                                    HexFlag(f->flag),
                                    std::to_string(f->parameter_count)};
    if (scheme) {
      ZELValueArray values;
      int32_t result = ZEL_func_GetParameters(id, *scheme, values);
      auto choices = AllChoices(*f, out);
      j["result"] = result;
      if (result) {
        j["values"] = ValuesJson(*f, values, choices);
        row.push_back(ValuesText(*f, values, choices));
      } else {
        j["values"] = nullptr;
        row.push_back("-");
        out.ExportFailed("ZEL_func_GetParameters(" + Args(id, *scheme) + ", values)", 0);
      }
    }
    list.push_back(j);
    table.AddRow(row);
  }
  out.doc()["functions"] = list;
  table.Print(out.text());
  out.text() << ids.size() << " functions listed, " << count << " loaded\n";
}

void RunShow(Context& ctx, const std::string& id_text, const std::string& scheme_text) {
  ctx.StartLibrary();
  Output& out = ctx.out();
  uint32_t id = ParseId(id_text);
  std::optional<FunctionInfo> f = LoadFunction(id, out);
  if (!f) return;
  bool scheme_ok = false;
  int32_t scheme = SchemeOrActive(scheme_text, out, &scheme_ok);
  auto choices = AllChoices(*f, out);

  nlohmann::json j = FunctionJson(*f);
  std::ostream& t = out.text();
  t << "Function " << IdText(id) << ": " << f->name << "\n"
    << "  type " << f->type << " (" << TypeName(f->type) << "), group " << f->group << ", flag "
    << HexFlag(f->flag) << ((f->flag & 1) ? " (values common to all schemes)" : "") << ", "
    << f->parameter_count << (f->parameter_count == 1 ? " parameter" : " parameters") << "\n";
  nlohmann::json params = nlohmann::json::array();
  for (int32_t i = 0; i < f->parameter_count; ++i) {
    nlohmann::json p = {{"index", i}, {"name", ParameterName(*f, i)}};
    nlohmann::json list = nlohmann::json::array();
    const auto& c = ChoicesOf(choices, static_cast<size_t>(i));
    if (f->type == 2) {
      t << "\n  " << ParameterName(*f, i) << " choices:\n";
      TextTable table({"Pos", "Label", "Value"}, 4);
      for (size_t k = 0; k < c.size(); ++k) {
        table.AddRow({std::to_string(k), c[k].label, std::to_string(c[k].value)});
        list.push_back({{"position", k}, {"label", c[k].label}, {"value", c[k].value}});
      }
      table.Print(t);
    }
    p["choices"] = list;
    params.push_back(p);
  }
  j["parameters"] = params;
  if (!scheme_ok) {
    out.doc()["function"] = j;
    return;
  }
  j["scheme"] = scheme;
  t << "\n  scheme " << scheme << ":\n";

  ZELValueArray current;
  int32_t result = ZEL_func_GetParameters(id, scheme, current);
  j["current"] = {{"result", result}, {"values", ValuesJson(*f, current, choices)}};
  t << "    current  " << (result ? ValuesText(*f, current, choices) : "-") << "\n";
  if (!result) out.ExportFailed("ZEL_func_GetParameters(" + Args(id, scheme) + ", values)", 0);

  ZELValueArray defaults;
  result = ZEL_func_GetDefaultParameters(id, scheme, defaults);
  j["defaults"] = {{"result", result}, {"values", ValuesJson(*f, defaults, choices)}};
  t << "    defaults " << ValuesText(*f, defaults, choices)
    << (result ? "" : "  (incomplete: no default for every parameter)") << "\n";
  if (!result) {
    out.ExportFailed("ZEL_func_GetDefaultParameters(" + Args(id, scheme) + ", values)", 0);
  }
  out.doc()["function"] = j;
}

// The per-user values, read as the library reads them: no export returns
// them.
void ShowUserValues(Context& ctx, const FunctionInfo& f, int32_t scheme,
                    const std::vector<std::vector<Choice>>& choices) {
  Output& out = ctx.out();
  const bool common = (f.flag & vocabulary::kCommonParametersFlag) != 0;
  const std::string path =
      "HKEY_CURRENT_USER\\" + ToUtf8(common ? paths::CommonFunctionKey(paths::kPolicyBase, f.id)
                                            : paths::FunctionKey(paths::kPolicyBase, f.id, scheme));
  out.doc()["source"] = path;
  CZELRegistry store(ctx.platform().registry());
  ZELValueArray values;
  const int32_t read = common ? store.LoadParameterCU(f.id, f.parameter_count, values)
                              : store.LoadParameterCU(f.id, scheme, f.parameter_count, values);
  if (!read) {
    out.Fail("no per-user values: " + path + " is missing or holds no REG_DWORD param0.." +
             "param" + std::to_string(f.parameter_count - 1));
    if (values.empty()) return;
  }
  out.doc()["values"] = ValuesJson(f, values, choices);
  out.text() << ValuesText(f, values, choices) << "\n";
}

void RunGet(Context& ctx, const std::string& id_text, const std::string& scheme_text, bool user) {
  ctx.StartLibrary();
  Output& out = ctx.out();
  uint32_t id = ParseId(id_text);
  int32_t scheme = ParseScheme(scheme_text);
  std::optional<FunctionInfo> f = LoadFunction(id, out);
  if (!f) return;
  auto choices = AllChoices(*f, out);
  out.doc()["id"] = id;
  out.doc()["scheme"] = scheme;
  if (user) {
    ShowUserValues(ctx, *f, scheme, choices);
    return;
  }
  ZELValueArray values;
  int32_t result = ZEL_func_GetParameters(id, scheme, values);
  out.doc()["result"] = result;
  if (!result) {
    out.ExportFailed("ZEL_func_GetParameters(" + Args(id, scheme) + ", values)", 0,
                     "nothing stored and no defaults for this scheme");
    return;
  }
  out.doc()["values"] = ValuesJson(*f, values, choices);
  out.text() << ValuesText(*f, values, choices) << "\n";
}

// A value given on the command line: a label of the parameter (exactly,
// then ignoring ASCII case), or a number.
uint32_t ResolveValue(const FunctionInfo& f, int32_t index, const std::string& text,
                      const std::vector<Choice>& choices) {
  for (const auto& c : choices) {
    if (c.label == text) return c.value;
  }
  auto lower = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  for (const auto& c : choices) {
    if (lower(c.label) == lower(text)) return c.value;
  }
  if (f.type == 1 && (lower(text) == "on" || lower(text) == "off")) return lower(text) == "on";
  if (choices.empty()) return ParseValue(text, "on, off or a number");
  try {
    uint32_t value = ParseValue(text, "a number");
    for (const auto& c : choices) {
      if (c.value == value) return value;
    }
  } catch (const UsageError&) {
    // Neither a label nor a number: list the choices below.
  }
  std::string known;
  for (const auto& c : choices) known += "\n  " + c.label + " (" + std::to_string(c.value) + ")";
  throw UsageError("\"" + text + "\" is no choice of " + ParameterName(f, index) + " of function " +
                   IdText(f.id) + "; the choices:" + known);
}

void RunSet(Context& ctx, const std::string& id_text, const std::string& scheme_text,
            const std::vector<std::string>& texts) {
  ctx.StartLibrary();
  Output& out = ctx.out();
  uint32_t id = ParseId(id_text);
  int32_t scheme = ParseScheme(scheme_text);
  std::optional<FunctionInfo> f = LoadFunction(id, out);
  if (!f) return;
  if (static_cast<int32_t>(texts.size()) != f->parameter_count) {
    throw UsageError("function " + IdText(id) + " takes " + std::to_string(f->parameter_count) +
                     (f->parameter_count == 1 ? " value" : " values (AC, then DC)") + ", not " +
                     std::to_string(texts.size()));
  }
  auto choices = AllChoices(*f, out);
  ZELValueArray values;
  for (size_t i = 0; i < texts.size(); ++i) {
    values.push_back(ResolveValue(*f, static_cast<int32_t>(i), texts[i], ChoicesOf(choices, i)));
  }
  int32_t result = ZEL_func_SetParameters(id, scheme, values);
  out.doc()["id"] = id;
  out.doc()["scheme"] = scheme;
  out.doc()["result"] = result;
  out.doc()["values"] = ValuesJson(*f, values, choices);
  if (!result) {
    out.WriteFailed("ZEL_func_SetParameters(" + Args(id, scheme) + ", values)", 0,
                    "the per-user store could not be written");
    return;
  }
  out.text() << "function " << IdText(id) << ", scheme " << scheme << ": "
             << ValuesText(*f, values, choices) << "\n";
}

void RunDefaults(Context& ctx, const std::string& id_text, const std::string& scheme_text) {
  ctx.StartLibrary();
  Output& out = ctx.out();
  uint32_t id = ParseId(id_text);
  int32_t scheme = ParseScheme(scheme_text);
  std::optional<FunctionInfo> f = LoadFunction(id, out);
  if (!f) return;
  auto choices = AllChoices(*f, out);
  ZELValueArray values;
  int32_t result = ZEL_func_GetDefaultParameters(id, scheme, values);
  out.doc()["id"] = id;
  out.doc()["scheme"] = scheme;
  out.doc()["result"] = result;
  out.doc()["values"] = ValuesJson(*f, values, choices);
  out.text() << ValuesText(*f, values, choices) << "\n";
  if (!result) {
    out.ExportFailed("ZEL_func_GetDefaultParameters(" + Args(id, scheme) + ", values)", 0,
                     values.empty() ? "no defaults (no scheme GUID or friendly name)"
                                    : "a parameter has no default (999: none)");
  }
}

}  // namespace

void AddFunctionCommands(CLI::App& app, Context& ctx) {
  auto* functions = app.add_subcommand(
      "functions", "List the functions: id, name, type, group, flag, parameter count");
  auto functions_scheme = std::make_shared<std::string>();
  functions->add_option("--scheme", *functions_scheme,
                        "Also show each function's values in scheme N");
  functions->callback([&ctx, functions_scheme] { RunFunctions(ctx, *functions_scheme); });

  auto* show = app.add_subcommand(
      "show", "One function: its choices, current values and defaults for a scheme");
  auto show_id = std::make_shared<std::string>();
  auto show_scheme = std::make_shared<std::string>();
  show->add_option("ID", *show_id, "Function identifier")->required();
  show->add_option("--scheme", *show_scheme, "Scheme number (default: the active scheme)");
  show->callback([&ctx, show_id, show_scheme] { RunShow(ctx, *show_id, *show_scheme); });

  auto* get = app.add_subcommand(
      "get", "ZEL_func_GetParameters: stored values (machine-wide first), else the defaults");
  auto get_id = std::make_shared<std::string>();
  auto get_scheme = std::make_shared<std::string>();
  auto get_user = std::make_shared<bool>(false);
  get->add_option("ID", *get_id, "Function identifier")->required();
  get->add_option("--scheme", *get_scheme, "Scheme number")->required();
  get->add_flag("--user", *get_user, "The values stored for the current user instead");
  get->callback(
      [&ctx, get_id, get_scheme, get_user] { RunGet(ctx, *get_id, *get_scheme, *get_user); });

  auto* set =
      app.add_subcommand("set", "ZEL_func_SetParameters: store values for the current user");
  auto set_id = std::make_shared<std::string>();
  auto set_scheme = std::make_shared<std::string>();
  auto set_values = std::make_shared<std::vector<std::string>>();
  set->add_option("ID", *set_id, "Function identifier")->required();
  set->add_option("--scheme", *set_scheme, "Scheme number")->required();
  set->add_option("V", *set_values,
                  "One value per parameter (AC, then DC): a choice's label or value; "
                  "on/off or a number for a select on/off function")
      ->required();
  set->callback(
      [&ctx, set_id, set_scheme, set_values] { RunSet(ctx, *set_id, *set_scheme, *set_values); });

  auto* defaults = app.add_subcommand("defaults", "ZEL_func_GetDefaultParameters");
  auto defaults_id = std::make_shared<std::string>();
  auto defaults_scheme = std::make_shared<std::string>();
  defaults->add_option("ID", *defaults_id, "Function identifier")->required();
  defaults->add_option("--scheme", *defaults_scheme, "Scheme number")->required();
  defaults->callback(
      [&ctx, defaults_id, defaults_scheme] { RunDefaults(ctx, *defaults_id, *defaults_scheme); });
}

}  // namespace dezodi::cli
