// export-scheme, import-scheme: one scheme's values as a small JSON file,
// checked against the data files before anything of it is stored.
//
// {"format": "dezodi-scheme", "version": 1, "scheme": 0, "name": "Balanced",
//  "guid": "381b4222-...", "functions": [{"id": 1, "name": "Turn off display
//  after", "common": false, "values": [900, 120], "labels": ["15 minutes",
//  "2 minutes"]}, ...]}
//
// "values" are what the host gets (machine-wide, else the defaults), and
// on import the truth; names and labels are there for people, in the
// "language" the file was written in, and a label that is the value's in
// no installed language is warned of.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/core.h"
#include "system/tool_files.h"

namespace dezodi::cli {
namespace {

// Carries one scheme's values out to a JSON file and back into the current user's store. Export
// picks a scheme, reads the loaded functions and writes their values with the labels; functions
// without values are reported and left out. Import goes in stages: read, parse, choose the target
// scheme, check the whole document, probe the stores for write access, and only then store
// function by function. Checking gathers its problems in a list, so one bad entry stops the import
// before the first store call. With --apply, ApplyScheme then makes the stored values the host's.
constexpr char kFormat[] = "dezodi-scheme";

// The document, or *error set to " LINE:COLUMN: what is wrong".
nlohmann::json ParseJsonText(const std::string& text, std::string* error) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte counts from 1 and points at the byte that could not be read.
    const size_t at = e.byte == 0 ? 0 : std::min<size_t>(e.byte - 1, text.size());
    // Both count from 1. For "{", a newline, two spaces and a bad "x", e.byte is 5 and `at` is 4:
    // the newline sets 2:1 and the two spaces move it to 2:3, where the "x" stands.
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
        // UTF-8 continuation bytes (10xxxxxx) do not move the column, so a two-byte letter such as
        // 0xC3 0xA9 counts once, as an editor shows it.
        ++column;
      }
    }
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
    const size_t colon = what.find(": ");
    // Cuts the library's prefix up to the first ": ", because its position would repeat the one
    // put in front here. Text without that mark is kept whole.
    if (colon != std::string::npos) what = what.substr(colon + 2);
    *error = std::to_string(line) + ":" + std::to_string(column) + ": not JSON (" + what + ")";
    // This becomes a JSON null, which a file holding just "null" also parses to. Callers must
    // therefore test *error, not the value, to see a failure.
    return nullptr;
  }
}
// Import takes exactly this number, so raising it makes files written before the change unreadable
// unless CheckSchemeFile learns to accept both.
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
  nlohmann::json file = {{"format", kFormat},
                         {"version", kVersion},
                         {"scheme", *scheme},
                         {"language", CurrentLanguage(ctx)}};
  // Only a listed scheme gets "name" and "guid". A number let through by --force may match none,
  // and import copes with both keys being absent.
  for (const SchemeInfo& s : ListSchemes(ctx)) {
    if (s.number != *scheme) continue;
    file["name"] = s.name;
    file["guid"] = s.guid;
  }
  nlohmann::json functions = nlohmann::json::array();
  std::vector<FunctionInfo> without;
  for (const FunctionInfo& f : LoadedFunctions(ctx)) {
    const SchemeValues v = ReadSchemeValues(ctx, f, *scheme);
    // A function without values gets no entry at all rather than an empty one, which import would
    // refuse for its wrong count. Importing the file then leaves that function as it is.
    if (!v.current) {
      without.push_back(f);
      continue;
    }
    nlohmann::json entry = ValuesJson(f, *v.current, LoadChoices(ctx, f));
    // Identifiers are written signed, as the library writes them: 4294967292 becomes -4. Import
    // turns either form back into the same number.
    functions.push_back({{"id", static_cast<int32_t>(f.id)},
                         {"name", f.name},
                         {"common", f.common()},
                         {"values", entry["values"]},
                         {"labels", entry["labels"]}});
  }
  WarnWithoutValues(ctx, *scheme, without, "left out of the file");
  file["functions"] = functions;
  // With the replace handler, a name that is not valid UTF-8 gets replacement characters; the
  // default handler would throw and lose the whole export.
  const std::string text =
      file.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // "-" is standard output, as for other tools: the file alone, or in the
  // document with --json.
  if (request.file == "-") {
    out.doc()["file"] = "-";
    out.doc()["scheme"] = *scheme;
    out.doc()["functions"] = functions.size();
    // In JSON mode the file is nested as an object under "content", so the output stays one
    // document instead of two in a row.
    if (out.json_mode()) {
      out.doc()["content"] = file;
    } else {
      out.text() << text;
    }
    return;
  }
  std::string write_error;
  // The file, scheme and count go into the document only after this succeeds, so a failed write
  // does not look like a finished export.
  if (!WriteFileReplacing(request.file, text, &write_error)) {
    out.Fail("cannot write " + write_error);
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
  // One value per parameter, in parameter order. An entry is kept only when every value was
  // resolved, so the size equals the function's parameter_count.
  ZELValueArray values;
};

// Every problem of the file, each with where it is; the entries when none.
// What is doubtful but not wrong goes to `warnings`.
std::vector<ImportEntry> CheckSchemeFile(Context& ctx, const nlohmann::json& file,
                                         std::vector<std::string>* problems,
                                         std::vector<std::string>* warnings) {
  std::vector<ImportEntry> entries;
  if (!file.is_object() || file.value("format", "") != kFormat) {
    problems->push_back("not a scheme file: \"format\" is not \"" + std::string(kFormat) + "\"");
    return entries;
  }
  // Unlike a wrong format, a wrong version does not end the check: the functions are looked at
  // too, so one run shows all there is to correct. A missing version counts as 0 and is refused.
  if (file.value("version", 0) != kVersion) {
    problems->push_back("version " + file.value("version", nlohmann::json()).dump() + " is not " +
                        std::to_string(kVersion));
  }
  const nlohmann::json& functions =
      file.contains("functions") ? file["functions"] : nlohmann::json();
  // Without a list there is nothing to walk. An empty list is accepted and leads to an import of 0
  // functions.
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
    // The range spans both spellings of a 32-bit identifier, from the lowest signed to the highest
    // unsigned number. Testing before the cast keeps a larger number from wrapping round to some
    // real function's id.
    if (raw_id < INT32_MIN || raw_id > UINT32_MAX) {
      problems->push_back(where + ": id " + std::to_string(raw_id) + " is no function identifier");
      continue;
    }
    // A negative id wraps modulo 2^32: -4 becomes 4294967292. Both spellings thus meet as one id
    // in the duplicate test below.
    const uint32_t id = static_cast<uint32_t>(raw_id);
    ImportEntry entry;
    // An unknown id is turned into a problem here; if the exception left the loop, the entries
    // after it would never be checked.
    try {
      entry.function = FindFunction(ctx, id);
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
    // Noted before the values are checked, so a second entry for the same function is reported
    // even when the first one turns out bad.
    seen.push_back(id);
    const nlohmann::json& values = e.contains("values") ? e["values"] : nlohmann::json();
    // The count must match before the loop below, which uses each index k as a parameter number
    // for ParameterName and ResolveValue.
    if (!values.is_array() || values.size() != static_cast<size_t>(f.parameter_count)) {
      problems->push_back(what + ": \"values\" must hold " + std::to_string(f.parameter_count) +
                          (f.parameter_count == 1 ? " value" : " values"));
      continue;
    }
    Choices choices = LoadChoices(ctx, f);
    // Labels of the other languages are added so that a file written under one language can be
    // read under another, both for values given as labels and for the label check.
    AddOtherLanguages(ctx, f, &choices);
    const nlohmann::json labels = e.contains("labels") ? e["labels"] : nlohmann::json();
    bool good = true;
    for (size_t k = 0; k < values.size(); ++k) {
      const std::string side = ParameterName(f, k);
      // A number, or a label / on / off as `set` takes them.
      if (!values[k].is_number_integer() && !values[k].is_string()) {
        problems->push_back(what + ": " + side + " value " + values[k].dump() +
                            " is neither a number nor a label");
        good = false;
        continue;
      }
      try {
        // Numbers become decimal text, 900 turning into "900", so that numbers and labels go
        // through the same ResolveValue and its checks.
        const std::string text = values[k].is_string() ? values[k].get<std::string>()
                                                       : std::to_string(values[k].get<int64_t>());
        entry.values.push_back(ResolveValue(f, k, text, choices));
      } catch (const UsageError& e) {
        problems->push_back(what + ": " + e.what());
        good = false;
      }
    }
    // The values decide; a label that fits the value in no language is
    // worth a look.
    if (good && labels.is_array()) {
      const nlohmann::json expected = ValuesJson(f, entry.values, choices)["labels"];
      // The shorter list sets the end: surplus labels are ignored and missing ones are not
      // complained of, since labels never decide a value.
      for (size_t k = 0; k < labels.size() && k < expected.size(); ++k) {
        if (labels[k].is_null()) continue;
        if (labels[k].is_string() &&
            IsLabelOfValue(f, choices, k, entry.values[k], labels[k].get<std::string>()))
          continue;
        warnings->push_back(what + ": " + ParameterName(f, k) + " label " + labels[k].dump() +
                            " is not the one of value " + std::to_string(entry.values[k]) + " (" +
                            expected[k].dump() +
                            ") in any installed language; the value is imported");
      }
    }
    // The move comes last because `f` refers into `entry`.
    if (good) entries.push_back(std::move(entry));
  }
  return entries;
}

// The target is chosen before the entries are checked: --scheme wins over the number in the file,
// and the file's GUID can veto that number. Every return or throw before the store loop leaves the
// stores untouched.
void RunImport(Context& ctx, const ImportRequest& request, const SchemeOption& option) {
  Output& out = ctx.out();
  out.doc()["command"] = "import-scheme";
  out.doc()["file"] = request.file;
  // A regular file of at most 32 MiB: never a FIFO read for ever.
  std::string text, read_error;
  if (!ReadInputFile(request.file, &text, &read_error)) {
    out.Fail("cannot read " + read_error + "; nothing imported");
    return;
  }
  std::string syntax_error;
  const nlohmann::json file = ParseJsonText(text, &syntax_error);
  if (!syntax_error.empty()) {
    out.Fail(request.file + ":" + syntax_error + "; nothing imported");
    return;
  }
  std::string scheme_text = option.text;
  if (scheme_text.empty() && file.is_object() && file.contains("scheme") &&
      file["scheme"].is_number_integer())
    scheme_text = std::to_string(file["scheme"].get<int64_t>());
  std::optional<int32_t> scheme = ChooseScheme(ctx, scheme_text, option.force);
  if (!scheme) return;
  out.doc()["scheme"] = *scheme;
  // The GUID says which scheme the values were taken from; a number alone
  // may stand for another scheme here.
  if (option.text.empty() && file.is_object() && file.contains("guid") &&
      file["guid"].is_string()) {
    const std::string guid = file["guid"].get<std::string>();
    // Example: the file says scheme 0, but its GUID belongs to scheme 2 here; the import stops and
    // asks for --scheme 2 or --scheme 0. A GUID that no scheme here has passes, and the number
    // decides. With --scheme given the question is already answered, so the test is skipped.
    for (const SchemeInfo& s : ListSchemes(ctx)) {
      if (s.number == *scheme || !SameNameIgnoringCase(s.guid, guid)) continue;
      throw UsageError(request.file + ": its GUID " + guid + " is scheme " +
                       std::to_string(s.number) + (s.name.empty() ? "" : " \"" + s.name + "\"") +
                       ", but its number names scheme " + std::to_string(*scheme) +
                       "; --scheme says where it goes (--scheme " + std::to_string(s.number) +
                       " or --scheme " + std::to_string(*scheme) + "); nothing imported");
    }
  }

  std::vector<std::string> problems, warnings;
  const std::vector<ImportEntry> entries = CheckSchemeFile(ctx, file, &problems, &warnings);
  // Warnings are shown whether or not the import goes on; they do not stop it, only problems do.
  for (const auto& w : warnings) out.Warn(request.file + ": " + w);
  out.doc()["problems"] = problems;
  if (!problems.empty()) {
    for (const auto& p : problems) out.Fail(request.file + ": " + p);
    out.Fail(request.file + ": " + std::to_string(problems.size()) +
             (problems.size() == 1 ? " problem" : " problems") + "; nothing imported");
    return;
  }
  // Both probes come before the first store call, so a read-only machine-wide store is found while
  // nothing has changed yet. That store matters only with --apply.
  if (!ctx.CheckWritable(Store::kUser)) return;
  if (request.apply && !ctx.CheckWritable(Store::kMachine)) return;
  for (const ImportEntry& e : entries) {
    const std::string call = "ZEL_func_SetParameters(" + IdText(e.function.id) + ", " +
                             std::to_string(*scheme) + ", values)";
    const int32_t result = ZEL_func_SetParameters(e.function.id, *scheme, e.values);
    out.Called(call, result);
    if (!result) {
      const std::string why = "the per-user store refused (" + ctx.StoreName(Store::kUser) + ")";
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
  // Readings cached before the store calls still hold the old values; they are dropped so that
  // applying sees what was just stored.
  ctx.ForgetReading();
  ApplyScheme(ctx, *scheme);
}

}  // namespace

// The callbacks run after this function has returned, so each holds its options through a
// shared_ptr copy. The context is captured by reference and must outlive `app`.
void AddSchemeFileCommands(CommandApp& app, Context& ctx) {
  auto* exp =
      app.add_subcommand("export-scheme",
                         "Write a scheme's values (those the host gets, common ones included) to a "
                         "JSON file, with the function names beside the ids");
  auto request = std::make_shared<ExportRequest>();
  exp->add_option("SCHEME", request->scheme, "Scheme number, GUID or name")->required();
  exp->add_option("-o,--output", request->file, "The file to write (- for standard output)")
      ->required();
  exp->add_flag("--force", request->force, "Use a scheme number that is no known scheme");
  exp->callback([&ctx, request] { RunExport(ctx, *request); });

  auto* imp = app.add_subcommand(
      "import-scheme",
      "Store a scheme file's values for the current user (--apply: for the host "
      "too), after checking every id, value and label; nothing when any is wrong");
  auto import = std::make_shared<ImportRequest>();
  imp->add_option("FILE", import->file, "A file of export-scheme")->required();
  // The description replaces the helper's default text, because here a missing --scheme means the
  // file's own number first.
  auto scheme = AddSchemeOption(imp, "Scheme number to store into (default: the file's scheme)");
  imp->add_flag("--apply", import->apply, "Also make them the host's, as apply does");
  imp->callback([&ctx, import, scheme] { RunImport(ctx, *import, *scheme); });
}

}  // namespace dezodi::cli
