// The 23 exports: argument checks, then one call into a manager.
#include <vector>

#include "dezodi/dezodi.h"
#include "frame/call_context.h"
#include "frame/export_guard.h"
#include "frame/library_state.h"
#include "registry/scheme_identity.h"

using dezodi::GetCommandManager;
using dezodi::GetFunctionManager;
using dezodi::GuardExport;
using dezodi::State;

namespace {

// A read whose store is a side effect nobody is told of: when only that
// store failed (nothing is stored then), the call answers what it read.
// A fault while reading still fails it.
template <typename Body>
int32_t GuardRead(int32_t failure_value, Body&& body) {
  int32_t answer = failure_value;
  dezodi::platform::ScopeResult end;
  const int32_t result = dezodi::RunInCall<int32_t>(
      State().platform(), failure_value,
      [&] {
        answer = body();
        return answer;
      },
      &end);
  if (end.end == dezodi::platform::ScopeEnd::kFailed && end.side_effect_only) return answer;
  return result;
}

}  // namespace

extern "C" {

// The guard's answer is dropped, so a failed run is not reported to the caller. The lambda returns
// 0 only because GuardExport needs a value from its body.
void DEZODI_CALL InitDEZODI(void) {
  GuardExport(0, [] {
    State().platform().resources().AddLibraryToResourceChain();
    return 0;
  });
}

// Keeps no error state: the answer is 0 even straight after a failed export, so callers must go by
// the return value of the export itself.
int32_t DEZODI_CALL ZEL_err_GetLastError(void) { return 0; }

// Gives -1 on failure, so that 0 can mean a scheme with no commands.
int32_t DEZODI_CALL ZEL_cmd_GetCommandCount(int32_t scheme) {
  return GuardExport(-1, [&] {
    auto& manager = GetCommandManager();
    // This call must come first: commands() takes no scheme, so it is GetCommands that settles
    // whose commands are counted.
    if (!manager.GetCommands(scheme)) return -1;
    // The cast gives both returns the same type, which a lambda with a deduced return type
    // requires.
    return static_cast<int32_t>(manager.commands().size());
  });
}

int32_t DEZODI_CALL ZEL_cmd_GetCommand(int32_t scheme, tag_ZELCOMMAND* records) {
  if (!records) return 0;
  // The records reach the host's array only once the call has answered 1:
  // a call whose commit failed writes none.
  std::vector<tag_ZELCOMMAND> copied;
  const int32_t answer = GuardExport(0, [&] {
    copied.clear();
    const dezodi::CommandList* list = GetCommandManager().GetCommandList(scheme);
    if (!list) return 0;
    copied.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) copied.push_back(*(*list)[i]);
    return 1;
  });
  if (answer != 1) return answer;
  // The caller's Size field is neither read nor written.
  for (size_t i = 0; i < copied.size(); ++i) {
    const tag_ZELCOMMAND& from = copied[i];
    tag_ZELCOMMAND& to = records[i];
    to.Id = from.Id;
    to.Param0 = from.Param0;
    to.Param1 = from.Param1;
    to.Flag = from.Flag;
    to.Event = from.Event;
    to.Reserved0 = from.Reserved0;
    to.State = from.State;
    to.Reserved1 = from.Reserved1;
  }
  return 1;
}

// A run that throws or cannot commit gives -1 in place of a scheme number.
int32_t DEZODI_CALL ZEL_cmd_GetActiveScheme(void) {
  return GuardExport(-1, [] { return dezodi::GetActiveScheme(State().platform().registry()); });
}

int32_t DEZODI_CALL ZEL_cmd_UpdateHKLM(int32_t scheme) {
  return GuardExport(0, [&] { return GetCommandManager().UpdateHKLM(scheme); });
}

int32_t DEZODI_CALL ZEL_cmd_RepairRegistry(int32_t deleteFlag) {
  return GuardExport(-1, [&] { return GetCommandManager().RepairRegistry(deleteFlag); });
}

// Answers 1 whatever the deletion or its commit gave; only an exhausted heap, which GuardExport
// rethrows, keeps the caller from getting it.
int32_t DEZODI_CALL ZEL_cmd_DeleteRegistry(void) {
  GuardExport(1, [] { return GetCommandManager().DeleteRegistry(); });
  return 1;
}

// A failed run gives 0 here, not the -1 of ZEL_cmd_GetCommandCount, so a caller cannot tell
// failure from a count of 0.
int32_t DEZODI_CALL ZEL_func_GetFunctionCount(void) {
  return GuardExport(0, [] { return GetFunctionManager().GetFunctionCount(); });
}

int32_t DEZODI_CALL ZEL_func_GetFunctionIDs(ZELValueArray& ids) {
  return GuardExport(0, [&] { return GetFunctionManager().GetFunctionIDs(ids); });
}

int32_t DEZODI_CALL ZEL_func_GetFunctionName(uint32_t id, ZELCHAR* buffer, uint32_t capacity) {
  if (!buffer) return 0;
  return GuardExport(0, [&] {
    ZELString name;
    if (!GetFunctionManager().GetFunctionName(id, name)) return 0;
    // `capacity` counts characters, terminator included: a name of 9 characters needs 10. A name
    // that does not fit is refused whole, never cut short, and a capacity of 0 always fails.
    if (name.size() >= capacity) return 0;
    name.copy(buffer, name.size());
    // ZELString's copy writes no terminator, so it is added here; the check above left room for
    // it.
    buffer[name.size()] = 0;
    return 1;
  });
}

int32_t DEZODI_CALL ZEL_func_GetFunctionType(uint32_t id, uint32_t* type) {
  if (!type) return 0;
  return GuardExport(0, [&] {
    // Read into a local first, so that *type is written only once the manager has succeeded.
    uint32_t value = 0;
    if (!GetFunctionManager().GetFunctionType(id, value)) return 0;
    *type = value;
    return 1;
  });
}

int32_t DEZODI_CALL ZEL_func_GetFunctionGroup(uint32_t id, uint32_t* group) {
  if (!group) return 0;
  return GuardExport(0, [&] {
    uint32_t value = 0;
    if (!GetFunctionManager().GetFunctionGroup(id, value)) return 0;
    *group = value;
    return 1;
  });
}

int32_t DEZODI_CALL ZEL_func_GetFunctionFlag(uint32_t id, uint32_t* flag) {
  if (!flag) return 0;
  return GuardExport(0, [&] {
    uint32_t value = 0;
    if (!GetFunctionManager().GetFunctionFlag(id, value)) return 0;
    *flag = value;
    return 1;
  });
}

// As with the command count, -1 marks failure and leaves 0 free as a real answer.
int32_t DEZODI_CALL ZEL_func_GetParameterCount(uint32_t id) {
  return GuardExport(-1, [&] { return GetFunctionManager().GetParameterCount(id); });
}

int32_t DEZODI_CALL ZEL_func_GetParameters(uint32_t id, int32_t scheme, ZELValueArray& values) {
  return GuardRead(0, [&] { return GetFunctionManager().GetParameters(id, scheme, values); });
}

// The manager's registry writes commit together when the run ends, so 1 is returned only if that
// commit succeeded as well.
int32_t DEZODI_CALL ZEL_func_SetParameters(uint32_t id, int32_t scheme,
                                           const ZELValueArray& values) {
  return GuardExport(0, [&] { return GetFunctionManager().SetParameters(id, scheme, values); });
}

int32_t DEZODI_CALL ZEL_func_GetDefaultParameters(uint32_t id, int32_t scheme,
                                                  ZELValueArray& values) {
  return GuardExport(0,
                     [&] { return GetFunctionManager().GetDefaultParameters(id, scheme, values); });
}

int32_t DEZODI_CALL ZEL_func_GetLabels(uint32_t id, int32_t index, ZELStringArray& labels) {
  return GuardExport(0, [&] { return GetFunctionManager().GetLabels(id, index, labels); });
}

int32_t DEZODI_CALL ZEL_func_GetOptions(uint32_t id, int32_t index, ZELValueArray& options) {
  return GuardExport(0, [&] { return GetFunctionManager().GetOptions(id, index, options); });
}

// Turns an option value back into its position in the parameter's option list. With options 0, 3,
// 5 the value 5 gives 2, while 4 gives -1, the same answer as a failed read. If a value occurs
// twice, the first position wins.
int32_t DEZODI_CALL ZEL_func_Param2Index(uint32_t id, int32_t index, uint32_t value) {
  return GuardExport(-1, [&] {
    ZELValueArray options;
    // Asks the manager directly, not ZEL_func_GetOptions, which would open a second call scope
    // inside this one.
    if (!GetFunctionManager().GetOptions(id, index, options)) return -1;
    for (size_t i = 0; i < options.size(); ++i)
      if (options[i] == value) return static_cast<int32_t>(i);
    return -1;
  });
}

int32_t DEZODI_CALL ZEL_func_CreateCommands(int32_t scheme) {
  return GuardExport(0, [&] {
    // Fetched inside the body, so a repeated run asks for the function list again instead of
    // reusing what the abandoned run saw.
    auto& functions = GetFunctionManager();
    return GetCommandManager().CreateCommands(scheme, functions.functions());
  });
}

int32_t DEZODI_CALL ZEL_func_CreateCommandsCU(int32_t scheme) {
  return GuardExport(0, [&] {
    auto& functions = GetFunctionManager();
    return GetCommandManager().CreateCommandsCU(scheme, functions.functions());
  });
}

}  // extern "C"
