/*
 * Wraps the library's exported calls into C++ values and reports a failed call through Output. A
 * FunctionInfo from LoadFunction carries the id and type that LoadChoices works from, and the
 * resulting lists feed ValueText and ValueJson. A scheme number, such as the one from
 * ActiveScheme, goes into LoadCommands. Callers see failure as an empty optional, except that
 * LoadChoices returns an empty list both on failure and for a function without choices.
 */
#include "library_calls.h"

#include <algorithm>

#include "platform/text.h"

namespace dezodi::cli {
namespace {

// Rebuilds the call as text for failure reports, as in "ZEL_func_GetLabels(3, 0)".
std::string Call(const char* name, const std::string& args) {
  return std::string(name) + "(" + args + ")";
}

// ZEL_cmd_GetCommand takes no capacity and builds the list afresh, so the
// list may have grown since the count was taken (another process changing
// the registry): leave room beyond the count.
constexpr size_t kSpareRecords = 256;

}  // namespace

std::string IdText(uint32_t id) { return std::to_string(static_cast<int32_t>(id)); }

std::optional<FunctionInfo> LoadFunction(uint32_t id, Output& out) {
  FunctionInfo f;
  f.id = id;
  const std::string arg = IdText(id);
  // The type is asked first, and its failure is taken to mean that the id is unknown; the later
  // calls report their failures without that text.
  if (!ZEL_func_GetFunctionType(id, &f.type)) {
    out.ExportFailed(Call("ZEL_func_GetFunctionType", arg), 0, "no function " + arg);
    return std::nullopt;
  }
  ZELCHAR name[512];
  if (!ZEL_func_GetFunctionName(id, name, 512)) {
    out.ExportFailed(Call("ZEL_func_GetFunctionName", arg + ", buffer, 512"), 0);
    return std::nullopt;
  }
  f.name = ToUtf8(FromBuffer(name, 512));
  if (!ZEL_func_GetFunctionGroup(id, &f.group)) {
    out.ExportFailed(Call("ZEL_func_GetFunctionGroup", arg), 0);
    return std::nullopt;
  }
  if (!ZEL_func_GetFunctionFlag(id, &f.flag)) {
    out.ExportFailed(Call("ZEL_func_GetFunctionFlag", arg), 0);
    return std::nullopt;
  }
  f.parameter_count = ZEL_func_GetParameterCount(id);
  // Zero parameters is a valid answer; only a negative count is a failure, and it is passed on as
  // the reported result.
  if (f.parameter_count < 0) {
    out.ExportFailed(Call("ZEL_func_GetParameterCount", arg), f.parameter_count);
    return std::nullopt;
  }
  return f;
}

std::vector<Choice> LoadChoices(const FunctionInfo& function, int32_t index, Output& out) {
  std::vector<Choice> choices;
  if (function.type != 2) return choices;
  const std::string args = IdText(function.id) + ", " + std::to_string(index);
  ZELStringArray labels;
  ZELValueArray options;
  if (!ZEL_func_GetLabels(function.id, index, labels)) {
    out.ExportFailed(Call("ZEL_func_GetLabels", args), 0);
    return choices;
  }
  if (!ZEL_func_GetOptions(function.id, index, options)) {
    out.ExportFailed(Call("ZEL_func_GetOptions", args), 0);
    return choices;
  }
  // Unequal lists are cut to the shorter: 5 labels and 4 options give 4 choices.
  size_t n = std::min(labels.size(), options.size());
  for (size_t i = 0; i < n; ++i) choices.push_back({ToUtf8(labels[i]), options[i]});
  return choices;
}

std::string ParameterName(const FunctionInfo& function, int32_t index) {
  if (function.type == 2 && index == 0) return "AC";
  if (function.type == 2 && index == 1) return "DC";
  if (function.type == 1 && index == 0) return "on/off";
  return "parameter " + std::to_string(index);
}

std::string ValueText(uint32_t value, const std::vector<Choice>& choices) {
  for (const auto& c : choices) {
    // The first match wins, so of two choices with the same value the earlier label is shown.
    if (c.value == value) return c.label + " (" + std::to_string(value) + ")";
  }
  return std::to_string(value);
}

nlohmann::json ValueJson(uint32_t value, const std::vector<Choice>& choices) {
  nlohmann::json j = {{"value", value}, {"label", nullptr}, {"position", nullptr}};
  for (size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].value == value) {
      j["label"] = choices[i].label;
      // Zero-based: a match on the fourth choice gives 3.
      j["position"] = i;
      break;
    }
  }
  return j;
}

std::optional<int32_t> ActiveScheme(Output& out) {
  int32_t scheme = ZEL_cmd_GetActiveScheme();
  // 0 is a valid scheme number, so only negative results count as failure.
  if (scheme < 0) {
    out.ExportFailed("ZEL_cmd_GetActiveScheme()", scheme,
                     "no active scheme known (is the operating system's power data there?)");
    return std::nullopt;
  }
  return scheme;
}

std::optional<std::vector<tag_ZELCOMMAND>> LoadCommands(int32_t scheme, Output& out) {
  const std::string arg = std::to_string(scheme);
  int32_t count = ZEL_cmd_GetCommandCount(scheme);
  if (count < 0) {
    out.ExportFailed(Call("ZEL_cmd_GetCommandCount", arg), count);
    return std::nullopt;
  }
  // The caller's Size field is never written: set it as a host does.
  tag_ZELCOMMAND blank{};
  blank.Size = sizeof(tag_ZELCOMMAND);
  // Copying blank puts Size into every record, the spare ones included. A count of 10 gives the
  // call room for 266 records.
  std::vector<tag_ZELCOMMAND> records(static_cast<size_t>(count) + kSpareRecords, blank);
  if (!ZEL_cmd_GetCommand(scheme, records.data())) {
    out.ExportFailed(Call("ZEL_cmd_GetCommand", arg + ", records"), 0);
    return std::nullopt;
  }
  // Cuts the spare room off again, along with any record beyond the count taken earlier.
  records.resize(static_cast<size_t>(count));
  return records;
}

}  // namespace dezodi::cli
