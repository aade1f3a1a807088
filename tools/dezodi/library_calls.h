// The exports as the commands use them: UTF-8 text, small structs, and every
// failure value reported through Output with the call that gave it.
#ifndef DEZODI_TOOLS_DEZODI_LIBRARY_CALLS_H_
#define DEZODI_TOOLS_DEZODI_LIBRARY_CALLS_H_

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "output.h"

namespace dezodi::cli {

// "%i" of an identifier, as the library writes it into section names.
std::string IdText(uint32_t id);

struct FunctionInfo {
  uint32_t id = 0;
  std::string name;
  uint32_t type = 0;
  uint32_t group = 0;
  uint32_t flag = 0;
  int32_t parameter_count = -1;
};

// The description of `id`; nullopt (reported) when the library has no such
// function.
std::optional<FunctionInfo> LoadFunction(uint32_t id, Output& out);

// One choice of a parameter: its label and the value it stands for.
struct Choice {
  std::string label;
  uint32_t value = 0;
};

// The choices of parameter `index` of a switch power status function (the
// select on/off kind has none, and the library answers 0 for it: no call is
// made then). Labels and options are paired by position.
std::vector<Choice> LoadChoices(const FunctionInfo& function, int32_t index, Output& out);

// "AC" / "DC" / "parameter N".
std::string ParameterName(const FunctionInfo& function, int32_t index);

// "10 minutes (600)", or the number alone when no choice has the value.
std::string ValueText(uint32_t value, const std::vector<Choice>& choices);

// {"value": 600, "label": "10 minutes", "position": 3}; label and position
// null when no choice has the value.
nlohmann::json ValueJson(uint32_t value, const std::vector<Choice>& choices);

// The active scheme's number, or nullopt (reported) when the library cannot
// tell it.
std::optional<int32_t> ActiveScheme(Output& out);

// The records of `scheme`: ZEL_cmd_GetCommandCount, then ZEL_cmd_GetCommand.
std::optional<std::vector<tag_ZELCOMMAND>> LoadCommands(int32_t scheme, Output& out);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_LIBRARY_CALLS_H_
