// DEZODI: data-access library of the power-management utility.
//
// Hosts load the library, call InitDEZODI() once, then call the exports below.
// Every result is a 32-bit signed integer: 1 success / 0 failure, or a count,
// position or scheme number with -1 for failure. Output arrays are emptied and
// refilled; other outputs are written only on success. The library is not
// thread-safe: call it from one thread at a time.
//
// The arrays crossing this interface are standard-library containers, so host
// and library must be built with the same C++ toolchain and runtime.
#ifndef DEZODI_DEZODI_H_
#define DEZODI_DEZODI_H_

#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
#define DEZODI_CALL __cdecl
#if defined(DEZODI_BUILDING_LIBRARY)
#define DEZODI_EXPORT
#else
#define DEZODI_EXPORT __declspec(dllimport)
#endif
typedef wchar_t ZELCHAR;
#else
#define DEZODI_CALL
#define DEZODI_EXPORT __attribute__((visibility("default")))
typedef char16_t ZELCHAR;
#endif

// UTF-16 text on both platforms.
typedef std::basic_string<ZELCHAR> ZELString;
// The host framework's CArray<unsigned long, unsigned long>.
typedef std::vector<uint32_t> ZELValueArray;
// The host framework's CStringArray.
typedef std::vector<ZELString> ZELStringArray;

// One command record: nine little-endian 32-bit fields, 36 bytes, no padding.
// The same bytes are handed to hosts and stored in the registry.
struct tag_ZELCOMMAND {
  uint32_t Size;  // 36 in every record the library makes
  uint32_t Id;
  uint32_t Param0;
  uint32_t Param1;
  uint32_t Flag;
  uint32_t Event;
  uint32_t Reserved0;  // 0 in generated records; kept as stored otherwise
  uint32_t State;
  uint32_t Reserved1;  // 0 in generated records; kept as stored otherwise
};
static_assert(sizeof(tag_ZELCOMMAND) == 36, "tag_ZELCOMMAND must be 36 bytes");

extern "C" {

DEZODI_EXPORT void DEZODI_CALL InitDEZODI(void);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_err_GetLastError(void);

DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_GetCommandCount(int32_t scheme);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_GetCommand(int32_t scheme, tag_ZELCOMMAND* records);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_GetActiveScheme(void);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_UpdateHKLM(int32_t scheme);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_RepairRegistry(int32_t deleteFlag);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_DeleteRegistry(void);

DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionCount(void);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionIDs(ZELValueArray& ids);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionName(uint32_t id, ZELCHAR* buffer,
                                                           uint32_t capacity);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionType(uint32_t id, uint32_t* type);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionGroup(uint32_t id, uint32_t* group);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionFlag(uint32_t id, uint32_t* flag);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetParameterCount(uint32_t id);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetParameters(uint32_t id, int32_t scheme,
                                                         ZELValueArray& values);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_SetParameters(uint32_t id, int32_t scheme,
                                                         const ZELValueArray& values);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetDefaultParameters(uint32_t id, int32_t scheme,
                                                                ZELValueArray& values);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetLabels(uint32_t id, int32_t index,
                                                     ZELStringArray& labels);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetOptions(uint32_t id, int32_t index,
                                                      ZELValueArray& options);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_Param2Index(uint32_t id, int32_t index, uint32_t value);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_CreateCommands(int32_t scheme);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_CreateCommandsCU(int32_t scheme);

}  // extern "C"

#endif  // DEZODI_DEZODI_H_
