// export-scheme, import-scheme: one scheme's values as a small JSON file,
// checked against the data files before anything of it is stored.
//
// {"format": "dezodi-scheme", "version": 1, "scheme": 0, "name": "Balanced",
//  "guid": "381b4222-...", "functions": [{"id": 1, "name": "Turn off display
//  after", "common": false, "values": [900, 120], "labels": ["15 minutes",
//  "2 minutes"]}, ...]}
//
// "values" are what the host gets (machine-wide, else the defaults); names
// and labels are there for people and checked on import where given.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/core_session.h"
#include "core/function_info.h"
#include "core/library.h"
#include "core/scheme_values.h"
#include "core/schemes.h"

namespace dezodi::cli {
namespace {

using platform::RegistryRoot;

constexpr char kFormat[] = "dezodi-scheme";
constexpr int kVersion = 1;

struct ExportRequest {
  std::string scheme;
  std::string file;
  bool force = false;
};

struct ImportRequest {
  std::string file;
  bool apply = false;
};

void RunExport(Context& ctx, const ExportRequest& request) {
  Output& out = ctx.out();
  out.doc()["command"] = "export-scheme";
  std::optional<int32_t> scheme = ChooseScheme(ctx, request.scheme, request.force);
  if (!scheme) return;
  CoreSession& session = ctx.reading();
  nlohmann::json file = {{"format", kFormat}, {"version", kVersion}, {"scheme", *scheme}};
  for (const SchemeInfo& s : ListSchemes(session)) {
    if (s.number != *scheme) continue;
    file["name"] = s.name;
    file["guid"] = s.guid;
  }
  nlohmann::json functions = nlohmann::json::array();
  for (const FunctionInfo& f : LoadedFunctions(session.functions())) {
    const SchemeValues v = ReadSchemeValues(ctx, f, *scheme);
    if (!v.current) {
      out.Warn("function " + IdText(f.id) + " \"" + f.name + "\" has no values in scheme " +
               std::to_string(*scheme) + ": left out");
      continue;
    }
    nlohmann::json entry = ValuesJson(f, *v.current, LoadChoices(session.functions(), f));
    functions.push_back({{"id", static_cast<int32_t>(f.id)},
                         {"name", f.name},
                         {"common", f.common()},
                         {"values", entry["values"]},
                         {"labels", entry["labels"]}});
  }
  file["functions"] = functions;
  const std::string text =
      file.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (!regfile::WriteBytesToFile(request.file, text)) {
    out.Fail("cannot write " + request.file);
    return;
  }
  out.doc()["file"] = request.file;
  out.doc()["scheme"] = *scheme;
  out.doc()["functions"] = functions.size();
  out.text() << "scheme " << *scheme << ": " << functions.size() << " functions written to "
             << request.file << "\n";
}

// An entry of the file, checked.
struct ImportEntry {
  FunctionInfo function;
  ZELValueArray values;
};

// Every problem of the file, each with where it is; the entries when none.
std::vector<ImportEntry> CheckSchemeFile(Context& ctx, const nlohmann::json& file,
                                         std::vector<std::string>* problems) {
  CoreSession& session = ctx.reading();
  std::vector<ImportEntry> entries;
  if (!file.is_object() || file.value("format", "") != kFormat) {
    problems->push_back("not a scheme file: \"format\" is not \"" + std::string(kFormat) + "\"");
    return entries;
  }
  if (file.value("version", 0) != kVersion) {
    problems->push_back("version " + file.value("version", nlohmann::json()).dump() + " is not " +
                        std::to_string(kVersion));
  }
  const nlohmann::json& functions =
      file.contains("functions") ? file["functions"] : nlohmann::json();
  if (!functions.is_array()) {
    problems->push_back("no \"functions\" list");
    return entries;
  }
  std::vector<uint32_t> seen;
  for (size_t n = 0; n < functions.size(); ++n) {
    const nlohmann::json& e = functions[n];
    const std::string where = "functions[" + std::to_string(n) + "]";
    if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer()) {
      problems->push_back(where + ": no numeric \"id\"");
      continue;
    }
    const int64_t raw_id = e["id"].get<int64_t>();
    if (raw_id < INT32_MIN || raw_id > UINT32_MAX) {
      problems->push_back(where + ": id " + std::to_string(raw_id) + " is no function identifier");
      continue;
    }
    const uint32_t id = static_cast<uint32_t>(raw_id);
    ImportEntry entry;
    try {
      entry.function = FindFunction(session.functions(), id);
    } catch (const UsageError&) {
      problems->push_back(where + ": the data files have no function " + IdText(id));
      continue;
    }
    const FunctionInfo& f = entry.function;
    const std::string what = where + " (function " + IdText(f.id) + ")";
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
      problems->push_back(what + ": given again");
      continue;
    }
    seen.push_back(id);
    const nlohmann::json& values = e.contains("values") ? e["values"] : nlohmann::json();
    if (!values.is_array() || values.size() != static_cast<size_t>(f.parameter_count)) {
      problems->push_back(what + ": \"values\" must hold " + std::to_string(f.parameter_count) +
                          (f.parameter_count == 1 ? " value" : " values"));
      continue;
    }
    const Choices choices = LoadChoices(session.functions(), f);
    const nlohmann::json labels = e.contains("labels") ? e["labels"] : nlohmann::json();
    bool good = true;
    for (size_t k = 0; k < values.size(); ++k) {
      const std::string side = ParameterName(f, k);
      if (!values[k].is_number_integer()) {
        problems->push_back(what + ": " + side + " value " + values[k].dump() + " is no number");
        good = false;
        continue;
      }
      try {
        const uint32_t value =
            ResolveValue(f, k, std::to_string(values[k].get<int64_t>()), choices);
        entry.values.push_back(value);
      } catch (const UsageError& e) {
        problems->push_back(what + ": " + e.what());
        good = false;
      }
    }
    // A label given must be the one of the value's choice.
    if (good && labels.is_array()) {
      const nlohmann::json expected = ValuesJson(f, entry.values, choices)["labels"];
      for (size_t k = 0; k < labels.size() && k < expected.size(); ++k) {
        if (labels[k].is_null() || labels[k] == expected[k]) continue;
        problems->push_back(what + ": " + ParameterName(f, k) + " label " + labels[k].dump() +
                            " is not the one of value " + std::to_string(entry.values[k]) + " (" +
                            expected[k].dump() + ")");
        good = false;
      }
    }
    if (good) entries.push_back(std::move(entry));
  }
  return entries;
}

void RunImport(Context& ctx, const ImportRequest& request, const SchemeOption& option) {
  Output& out = ctx.out();
  out.doc()["command"] = "import-scheme";
  out.doc()["file"] = request.file;
  std::ifstream in(std::filesystem::u8path(request.file), std::ios::binary);
  if (!in) {
    out.Fail("cannot read " + request.file);
    return;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const nlohmann::json file = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (file.is_discarded()) {
    out.Fail(request.file + ": not JSON; nothing imported");
    return;
  }
  std::string scheme_text = option.text;
  if (scheme_text.empty() && file.is_object() && file.contains("scheme") &&
      file["scheme"].is_number_integer())
    scheme_text = std::to_string(file["scheme"].get<int64_t>());
  std::optional<int32_t> scheme = ChooseScheme(ctx, scheme_text, option.force);
  if (!scheme) return;
  out.doc()["scheme"] = *scheme;

  std::vector<std::string> problems;
  const std::vector<ImportEntry> entries = CheckSchemeFile(ctx, file, &problems);
  out.doc()["problems"] = problems;
  if (!problems.empty()) {
    for (const auto& p : problems) out.Fail(request.file + ": " + p);
    out.Fail(request.file + ": " + std::to_string(problems.size()) +
             (problems.size() == 1 ? " problem" : " problems") + "; nothing imported");
    return;
  }
  if (!ctx.CheckWritable(RegistryRoot::kCurrentUser)) return;
  if (request.apply && !ctx.CheckWritable(RegistryRoot::kLocalMachine)) return;
  for (const ImportEntry& e : entries) {
    const std::string call = "ZEL_func_SetParameters(" + IdText(e.function.id) + ", " +
                             std::to_string(*scheme) + ", values)";
    const int32_t result = ZEL_func_SetParameters(e.function.id, *scheme, e.values);
    out.Called(call, result);
    if (!result) {
      const std::string why =
          "the per-user store refused (" + ctx.StoreName(RegistryRoot::kCurrentUser) + ")";
      // Each function is its own call: those before this one are stored.
      if (&e == &entries.front())
        out.WriteFailed(call, result, why);
      else
        out.ExportFailed(call, result, why + "; the functions before it are stored");
      return;
    }
  }
  out.doc()["imported"] = entries.size();
  out.text() << "scheme " << *scheme << ": " << entries.size()
             << " functions stored for the current user from " << request.file << "\n";
  if (!request.apply) {
    out.text() << "pending: the host gets them after `dezodi apply --scheme " << *scheme << "`\n";
    return;
  }
  ctx.ForgetReading();
  ApplyScheme(ctx, *scheme);
}

}  // namespace

void AddSchemeFileCommands(CLI::App& app, Context& ctx) {
  auto* exp =
      app.add_subcommand("export-scheme",
                         "Write a scheme's values (those the host gets, common ones included) to a "
                         "JSON file, with the function names beside the ids");
  auto request = std::make_shared<ExportRequest>();
  exp->add_option("N", request->scheme, "Scheme number")->required();
  exp->add_option("-o,--output", request->file, "The file to write")->required();
  exp->add_flag("--force", request->force, "Use a scheme number that is no known scheme");
  exp->callback([&ctx, request] { RunExport(ctx, *request); });

  auto* imp = app.add_subcommand(
      "import-scheme",
      "Store a scheme file's values for the current user (--apply: for the host "
      "too), after checking every id, value and label; nothing when any is wrong");
  auto import = std::make_shared<ImportRequest>();
  imp->add_option("FILE", import->file, "A file of export-scheme")->required();
  auto scheme = AddSchemeOption(imp, "Scheme number to store into (default: the file's scheme)");
  imp->add_flag("--apply", import->apply, "Also make them the host's, as apply does");
  imp->callback([&ctx, import, scheme] { RunImport(ctx, *import, *scheme); });
}

}  // namespace dezodi::cli
