#include <algorithm>

#include "commands/commands.h"
#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/session.h"
#include "output/output.h"

namespace dezodi::cli {
namespace {

constexpr uint32_t kSwitchPowerStatus = vocabulary::kSwitchPowerStatusType;
constexpr uint32_t kSelectOnOff = vocabulary::kSelectOnOffType;

const std::vector<Choice>& ChoicesAt(const Choices& all, size_t index) {
  static const std::vector<Choice> kNone;
  return index < all.size() ? all[index] : kNone;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The label of `value` among the choices; for the on/off kind "on"/"off".
const std::string* LabelOf(const FunctionInfo& f, uint32_t value, const std::vector<Choice>& c) {
  static const std::string kOn = "on", kOff = "off";
  for (const auto& choice : c) {
    if (choice.value == value) return &choice.label;
  }
  if (f.type == kSelectOnOff && (value == 0 || value == 1)) return value ? &kOn : &kOff;
  return nullptr;
}

FunctionInfo FindIn(CZELFunctionManager& functions, uint32_t id) {
  FunctionInfo f;
  f.id = id;
  ZELString name;
  if (!functions.GetFunctionType(id, f.type) || !functions.GetFunctionName(id, name)) {
    throw UsageError("no function " + IdText(id) + " is loaded; `dezodi functions` lists them");
  }
  f.name = ToUtf8(name);
  functions.GetFunctionGroup(id, f.group);
  functions.GetFunctionFlag(id, f.flag);
  f.parameter_count = std::max(0, functions.GetParameterCount(id));
  return f;
}

}  // namespace

std::string IdText(uint32_t id) { return std::to_string(static_cast<int32_t>(id)); }

bool FunctionInfo::common() const { return (flag & vocabulary::kCommonParametersFlag) != 0; }

FunctionInfo FindFunction(Context& ctx, uint32_t id) {
  return FindIn(Reading(ctx).functions(), id);
}

std::optional<size_t> ListedFunctionCount(Context& ctx) {
  ZELValueArray ids;
  if (!Reading(ctx).functions().GetFunctionIDs(ids)) return std::nullopt;
  return ids.size();
}

std::vector<FunctionInfo> LoadedFunctions(Context& ctx) {
  CZELFunctionManager& functions = Reading(ctx).functions();
  // In the definition file's order, as the library lists them.
  std::vector<FunctionInfo> list;
  ZELValueArray ids;
  functions.GetFunctionIDs(ids);
  for (uint32_t id : ids) {
    if (functions.functions().count(id) &&
        std::none_of(list.begin(), list.end(), [&](const FunctionInfo& f) { return f.id == id; }))
      list.push_back(FindIn(functions, id));
  }
  return list;
}

Choices LoadChoices(Context& ctx, const FunctionInfo& f) {
  CZELFunctionManager& functions = Reading(ctx).functions();
  Choices all(static_cast<size_t>(f.parameter_count));
  if (f.type != kSwitchPowerStatus) return all;
  for (int32_t i = 0; i < f.parameter_count; ++i) {
    ZELStringArray labels;
    ZELValueArray options;
    if (!functions.GetLabels(f.id, i, labels) || !functions.GetOptions(f.id, i, options)) continue;
    size_t n = std::min(labels.size(), options.size());
    for (size_t k = 0; k < n; ++k) all[i].push_back({ToUtf8(labels[k]), options[k], {}});
  }
  return all;
}

std::string ParameterName(const FunctionInfo& f, size_t index) {
  if (f.type == kSwitchPowerStatus && index == 0) return "AC";
  if (f.type == kSwitchPowerStatus && index == 1) return "DC";
  if (f.type == kSelectOnOff && index == 0) return "on/off";
  return "parameter " + std::to_string(index);
}

std::string ValuesText(const FunctionInfo& f, const ZELValueArray& values, const Choices& choices) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!text.empty()) text += ", ";
    const std::string* label = LabelOf(f, values[i], ChoicesAt(choices, i));
    text += ParameterName(f, i) + " " +
            (label ? *label + " (" + std::to_string(values[i]) + ")" : std::to_string(values[i]));
  }
  return text.empty() ? "(none)" : text;
}

nlohmann::json ValuesJson(const FunctionInfo& f, const ZELValueArray& values,
                          const Choices& choices) {
  nlohmann::json labels = nlohmann::json::array();
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string* label = LabelOf(f, values[i], ChoicesAt(choices, i));
    labels.push_back(label ? nlohmann::json(*label) : nlohmann::json(nullptr));
  }
  nlohmann::json j = {{"values", values}, {"labels", labels}};
  if (f.type == kSwitchPowerStatus) {
    j["ac"] = values.size() > 0 ? nlohmann::json(values[0]) : nlohmann::json(nullptr);
    j["dc"] = values.size() > 1 ? nlohmann::json(values[1]) : nlohmann::json(nullptr);
  }
  return j;
}

nlohmann::json FunctionJson(const FunctionInfo& f) {
  return {{"id", static_cast<int32_t>(f.id)},
          {"name", f.name},
          {"type", f.type},
          {"group", f.group},
          {"flag", f.flag},
          {"common", f.common()},
          {"parameter_count", f.parameter_count}};
}

uint32_t ResolveValue(const FunctionInfo& f, size_t index, const std::string& text,
                      const Choices& choices) {
  const std::vector<Choice>& c = ChoicesAt(choices, index);
  for (const auto& choice : c) {
    if (choice.label == text) return choice.value;
  }
  for (const auto& choice : c) {
    if (SameNameIgnoringCase(choice.label, text)) return choice.value;
  }
  // A script written for another language keeps working in en-US.
  for (const auto& choice : c) {
    if (!choice.other_labels.empty() && SameNameIgnoringCase(choice.other_labels.front(), text))
      return choice.value;
  }
  if (f.type == kSelectOnOff && (Lower(text) == "on" || Lower(text) == "off"))
    return Lower(text) == "on";
  if (f.type == kSelectOnOff) {
    // Any other number would be stored as it is, and means neither.
    try {
      const uint32_t value = ParseValue(text, "on, off, 1 or 0");
      if (value == 0 || value == 1) return value;
    } catch (const UsageError&) {
    }
    throw UsageError("\"" + text + "\" is neither on nor off (nor 1 or 0) for function " +
                     IdText(f.id));
  }
  if (c.empty()) return ParseValue(text, "on, off or a number");
  try {
    uint32_t value = ParseValue(text, "a number");
    for (const auto& choice : c) {
      if (choice.value == value) return value;
    }
  } catch (const UsageError&) {
    // Neither a label nor a number: list the choices below.
  }
  std::string known;
  for (const auto& choice : c)
    known += "\n  " + choice.label + " (" + std::to_string(choice.value) + ")";
  throw UsageError("\"" + text + "\" is no choice of " + ParameterName(f, index) + " of function " +
                   IdText(f.id) + "; the choices:" + known);
}

}  // namespace dezodi::cli
