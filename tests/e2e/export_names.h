// The names the library exports, as hosts look them up.
#ifndef DEZODI_TESTS_E2E_EXPORT_NAMES_H_
#define DEZODI_TESTS_E2E_EXPORT_NAMES_H_

namespace dezodi::testing {

// Two end-to-end tests read this list: one looks each name up in the loaded library, the other
// compares the whole set with the symbols that nm reports. A name listed here but not exported
// fails both, and an export absent from the list fails the nm comparison. The order has no effect,
// since one test loops over the names and the other puts them in a set. The Exports table of the
// end-to-end test looks up its own copies of some names, so a renamed export has to be changed
// there as well.
inline constexpr const char* kExportNames[] = {"InitDEZODI",
                                               "ZEL_err_GetLastError",
                                               "ZEL_cmd_GetCommandCount",
                                               "ZEL_cmd_GetCommand",
                                               "ZEL_cmd_GetActiveScheme",
                                               "ZEL_cmd_UpdateHKLM",
                                               "ZEL_cmd_RepairRegistry",
                                               "ZEL_cmd_DeleteRegistry",
                                               "ZEL_func_GetFunctionCount",
                                               "ZEL_func_GetFunctionIDs",
                                               "ZEL_func_GetFunctionName",
                                               "ZEL_func_GetFunctionType",
                                               "ZEL_func_GetFunctionGroup",
                                               "ZEL_func_GetFunctionFlag",
                                               "ZEL_func_GetParameterCount",
                                               "ZEL_func_GetParameters",
                                               "ZEL_func_SetParameters",
                                               "ZEL_func_GetDefaultParameters",
                                               "ZEL_func_GetLabels",
                                               "ZEL_func_GetOptions",
                                               "ZEL_func_Param2Index",
                                               "ZEL_func_CreateCommands",
                                               "ZEL_func_CreateCommandsCU"};

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_E2E_EXPORT_NAMES_H_
