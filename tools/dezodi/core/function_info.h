// The functions as the commands show them, read through the library's
// function manager: descriptions, choices, and values as text and JSON.
#ifndef DEZODI_TOOLS_DEZODI_CORE_FUNCTION_INFO_H_
#define DEZODI_TOOLS_DEZODI_CORE_FUNCTION_INFO_H_

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/library.h"
#include "dezodi/dezodi.h"

namespace dezodi::cli {

// "%i" of an identifier, as the library writes it into section names.
std::string IdText(uint32_t id);

struct FunctionInfo {
  uint32_t id = 0;
  std::string name;
  uint32_t type = 0;
  uint32_t group = 0;
  uint32_t flag = 0;
  int32_t parameter_count = 0;
  // Values common to all schemes.
  bool common() const { return (flag & vocabulary::kCommonParametersFlag) != 0; }
};

// The function `id`; a UsageError naming `dezodi functions` when the
// library has no such function.
FunctionInfo FindFunction(CZELFunctionManager& functions, uint32_t id);
// Every loaded function, in the order of the definition file.
std::vector<FunctionInfo> LoadedFunctions(CZELFunctionManager& functions);

// One choice of a parameter: its label and the value it stands for.
struct Choice {
  std::string label;
  uint32_t value = 0;
};
// The choices of each parameter (none for the on/off kind), labels and
// options paired by position.
using Choices = std::vector<std::vector<Choice>>;
Choices LoadChoices(CZELFunctionManager& functions, const FunctionInfo& function);

// "AC" / "DC" / "on/off" / "parameter N".
std::string ParameterName(const FunctionInfo& function, size_t index);

// "AC 10 minutes (600), DC 5 minutes (300)"; "(none)" when empty.
std::string ValuesText(const FunctionInfo& function, const ZELValueArray& values,
                       const Choices& choices);

// {"values": [600, 300], "labels": ["10 minutes", "5 minutes"], "ac": 600,
// "dc": 300}: a label is null where no choice has the value; "ac" and "dc"
// only for a function with the two sides.
nlohmann::json ValuesJson(const FunctionInfo& function, const ZELValueArray& values,
                          const Choices& choices);

// {"id", "name", "type", "group", "flag", "common", "parameter_count"}
nlohmann::json FunctionJson(const FunctionInfo& function);

// A value given on the command line: a label of the parameter (exactly,
// then ignoring ASCII case), on/off for the on/off kind, or a number that
// is a choice. Throws UsageError listing the choices.
uint32_t ResolveValue(const FunctionInfo& function, size_t index, const std::string& text,
                      const Choices& choices);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_FUNCTION_INFO_H_
