// diff: per function and parameter, what the host gets against the
// scheme's default, where each comes from, and what is pending.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/core.h"
#include "output/text_table.h"

namespace dezodi::cli {
namespace {

struct DiffRequest {
  bool all_schemes = false;
  bool all_values = false;
  bool exit_code = false;
};

std::optional<uint32_t> At(const std::optional<ZELValueArray>& values, size_t k) {
  if (!values || values->size() <= k) return std::nullopt;
  return (*values)[k];
}

std::string Label(const Choices& choices, size_t k, uint32_t value) {
  if (k < choices.size()) {
    for (const Choice& c : choices[k]) {
      if (c.value == value) return c.label + " (" + std::to_string(value) + ")";
    }
  }
  return std::to_string(value);
}

nlohmann::json ValueJson(const Choices& choices, size_t k, std::optional<uint32_t> value) {
  if (!value) return nullptr;
  nlohmann::json label = nullptr;
  if (k < choices.size()) {
    for (const Choice& c : choices[k]) {
      if (c.value == *value) label = c.label;
    }
  }
  return {{"value", *value}, {"label", label}};
}

// One scheme's table; the number of values that differ from the default
// (or are pending).
size_t DiffScheme(Context& ctx, const SchemeInfo& scheme, bool all_values, nlohmann::json* doc) {
  std::ostream& t = ctx.out().text();
  TextTable table(
      {"ID", "Name", "Param", "Host gets", "From", "Pending", "Default", "Default from"});
  nlohmann::json values = nlohmann::json::array();
  size_t differing = 0;
  for (const FunctionInfo& f : LoadedFunctions(ctx)) {
    const Choices choices = LoadChoices(ctx, f);
    const SchemeValues v = ReadSchemeValues(ctx, f, scheme.number);
    std::optional<ZELValueArray> defaults = ZELValueArray();
    if (!ReadDefaults(ctx, f.id, scheme.number, &*defaults)) defaults.reset();
    for (int32_t k = 0; k < f.parameter_count; ++k) {
      const size_t i = static_cast<size_t>(k);
      const std::optional<uint32_t> host = At(v.current, i);
      const std::optional<uint32_t> user = At(v.user, i);
      const std::optional<uint32_t> fallback = At(defaults, i);
      const std::optional<uint32_t> pending = user != host ? user : std::nullopt;
      const bool differs = !(host == fallback && (!pending || pending == fallback));
      differing += differs;
      if (!all_values && !differs) continue;
      const DefaultOrigin origin = ExplainDefault(ctx, f.id, scheme.number, k, scheme.name);
      const char* source = v.machine ? "machine-wide" : (host ? "default" : nullptr);
      values.push_back({{"id", static_cast<int32_t>(f.id)},
                        {"name", f.name},
                        {"parameter", ParameterName(f, i)},
                        {"host", ValueJson(choices, i, host)},
                        {"source", source ? nlohmann::json(source) : nlohmann::json(nullptr)},
                        {"pending", ValueJson(choices, i, pending)},
                        {"default", ValueJson(choices, i, fallback)},
                        {"default_origin", OriginJson(origin)}});
      table.AddRow(
          {IdText(f.id), f.name, ParameterName(f, i), host ? Label(choices, i, *host) : "(none)",
           source ? source : "", pending ? Label(choices, i, *pending) : "",
           fallback ? Label(choices, i, *fallback) : "(none)", OriginText(origin, scheme.number)});
    }
  }
  *doc = SchemeJson(scheme);
  (*doc)["values"] = values;
  t << "Scheme " << scheme.number << " \"" << scheme.name << "\":";
  if (!differing && !all_values) {
    t << " every value is the default\n";
  } else {
    t << "\n";
    table.Print(t);
  }
  return differing;
}

void RunDiff(Context& ctx, const DiffRequest& request, const SchemeOption& option) {
  Output& out = ctx.out();
  out.doc()["command"] = "diff";
  if (request.all_schemes && !option.text.empty())
    throw UsageError("give --scheme N or --all-schemes, not both");
  const std::vector<SchemeInfo> known = ListSchemes(ctx);
  std::vector<SchemeInfo> chosen;
  if (request.all_schemes) {
    chosen = known;
  } else {
    std::optional<int32_t> scheme = ChooseScheme(ctx, option.text, option.force);
    if (!scheme) return;
    SchemeInfo info;
    info.number = *scheme;
    for (const SchemeInfo& s : known) {
      if (s.number == *scheme) info = s;
    }
    chosen.push_back(info);
  }
  nlohmann::json schemes = nlohmann::json::array();
  size_t differing = 0;
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (i) out.text() << "\n";
    nlohmann::json doc;
    differing += DiffScheme(ctx, chosen[i], request.all_values, &doc);
    schemes.push_back(doc);
  }
  out.doc()["schemes"] = schemes;
  out.doc()["differs"] = differing > 0;
  // As `git diff --exit-code`: 1 when something differs.
  if (request.exit_code && differing) out.Differs();
}

}  // namespace

void AddDiffCommand(CommandApp& app, Context& ctx) {
  auto* diff = app.add_subcommand(
      "diff",
      "Per function and parameter: what the host gets and the scheme's default, only where they "
      "differ (--all: every value), with where each comes from and what is pending");
  auto request = std::make_shared<DiffRequest>();
  auto scheme = AddSchemeOption(diff);
  diff->add_flag("--all-schemes", request->all_schemes, "Every scheme");
  diff->add_flag("--all", request->all_values, "Every value, also those that are the default");
  diff->add_flag("--exit-code", request->exit_code,
                 "Exit with 1 when a value differs from the default or is pending, 0 when none");
  diff->callback([&ctx, request, scheme] { RunDiff(ctx, *request, *scheme); });
}

}  // namespace dezodi::cli
