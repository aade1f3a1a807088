// DEZODI: data-access library of the power-management utility.
//
// Hosts load the library, call InitDEZODI() once, then call the exports below.
// Every result is a 32-bit signed integer: 1 success / 0 failure, or a count,
// position or scheme number with -1 for failure. Failure is told only by the
// result: ZEL_err_GetLastError() always answers 0, so there is no error code
// to ask for afterwards. On success an output array is emptied and refilled;
// on failure see the export. Other outputs are written only on success. A null
// pointer argument is a failure that writes nothing. The library is not
// thread-safe: call it from one thread at a time.
//
// Some reading exports write: ZEL_cmd_GetCommandCount and ZEL_cmd_GetCommand
// store a generated command list for the current user, and
// ZEL_func_GetParameters stores the defaults it falls back to there.
//
// The arrays crossing this interface are standard-library containers, so host
// and library must be built with the same C++ toolchain and runtime.
//
// Example host (built and run by the library's tests as it stands here):
//
//   #include <cstdio>
//   #include <vector>
//
//   #include "dezodi/dezodi.h"
//
//   int main() {
//     InitDEZODI();
//     ZELValueArray ids;
//     if (!ZEL_func_GetFunctionIDs(ids)) return 1;
//     for (uint32_t id : ids) {
//       // The name's length is not reported: a buffer too small answers 0,
//       // so grow it until the name and its terminating zero fit.
//       std::vector<ZELCHAR> name(8);
//       while (!ZEL_func_GetFunctionName(id, name.data(),
//                                        static_cast<uint32_t>(name.size()))) {
//         if (name.size() >= 4096) return 1;  // not a function after all
//         name.resize(name.size() * 2);
//       }
//       std::printf("function %u: ", static_cast<unsigned>(id));
//       for (const ZELCHAR* c = name.data(); *c; ++c)
//         std::putchar(*c < 128 ? static_cast<char>(*c) : '?');
//       std::printf(" (%d values)\n", static_cast<int>(ZEL_func_GetParameterCount(id)));
//     }
//
//     int32_t scheme = ZEL_cmd_GetActiveScheme();
//     if (scheme < 0) scheme = 0;  // the system names no scheme of ours
//     // ZEL_cmd_GetCommand takes no capacity: size the array from the count.
//     int32_t count = ZEL_cmd_GetCommandCount(scheme);
//     if (count < 0) return 1;
//     // One spare record, so that the pointer is never null for an empty list.
//     std::vector<tag_ZELCOMMAND> records(static_cast<size_t>(count) + 1);
//     // The library leaves Size as the host set it.
//     for (tag_ZELCOMMAND& record : records) record.Size = sizeof(tag_ZELCOMMAND);
//     if (!ZEL_cmd_GetCommand(scheme, records.data())) return 1;
//     std::printf("scheme %d: %d commands\n", static_cast<int>(scheme), static_cast<int>(count));
//     for (int32_t i = 0; i < count; ++i)
//       std::printf("size %u id %u param %u %u\n", static_cast<unsigned>(records[i].Size),
//                   static_cast<unsigned>(records[i].Id),
//                   static_cast<unsigned>(records[i].Param0),
//                   static_cast<unsigned>(records[i].Param1));
//     std::printf("last error %d\n", static_cast<int>(ZEL_err_GetLastError()));
//     return 0;
//   }
//
// End of example.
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
// The same bytes are stored in the registry. ZEL_cmd_GetCommand writes the
// eight fields after Size and never reads or writes the caller's Size.
struct tag_ZELCOMMAND {
  uint32_t Size;  // stored records hold 36; in the caller's array, what the caller put there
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

// Makes the library's string table reachable; call once, before any other.
DEZODI_EXPORT void DEZODI_CALL InitDEZODI(void);
// Always 0: no error state is kept. Tell failure by each export's result.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_err_GetLastError(void);

// The number of command records of the scheme (0 or more), or -1 when its
// list could neither be read nor generated and stored. Without a list stored
// machine-wide, every call generates the list afresh and stores it for the
// current user.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_GetCommandCount(int32_t scheme);
// Takes no capacity: writes one record per command of the list it builds at
// that moment, into an array the caller sized from ZEL_cmd_GetCommandCount
// for the same scheme just before. Writes the eight fields after Size of each
// record; the caller's Size is left as it was. 1, also for an empty list; 0
// (nothing written) on the failure of ZEL_cmd_GetCommandCount or a null
// records.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_GetCommand(int32_t scheme, tag_ZELCOMMAND* records);
// The number of the scheme the operating system has active, or -1.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_GetActiveScheme(void);
// Copies the current user's command list and parameters of the scheme into
// the machine-wide store (needs write access to it): 1 success, 0 failure.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_UpdateHKLM(int32_t scheme);
// The number of the power policy to fall back to, or -1; a nonzero
// deleteFlag deletes the broken policies it finds.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_RepairRegistry(int32_t deleteFlag);
// Removes the stored command lists; always 1, also when nothing was removed.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_cmd_DeleteRegistry(void);

// The number of functions loaded from the definition file (0 when none).
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionCount(void);
// 1 with the enabled functions' identifiers in file order; 0 when the
// definition file cannot be read.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionIDs(ZELValueArray& ids);
// capacity counts ZELCHAR units, the terminating zero included. 1 with the
// name and its zero copied; 0, the buffer untouched, for a missing
// identifier, a null buffer, or a name of capacity units or more (capacity 0
// always fails). The name's length is not reported.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionName(uint32_t id, ZELCHAR* buffer,
                                                           uint32_t capacity);
// 1 with the value written (type 1: on/off, 2: one value for AC and one for
// DC); 0 for a missing identifier or a null pointer, nothing written.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionType(uint32_t id, uint32_t* type);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionGroup(uint32_t id, uint32_t* group);
// Bit 0 set: the function's values are common to all schemes.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetFunctionFlag(uint32_t id, uint32_t* flag);
// 1 (on/off) or 2 (AC and DC); -1 for a missing identifier.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetParameterCount(uint32_t id);
// The machine-wide values, or else the defaults, which are then also stored
// for the current user. 1 with the values; 0 when neither exists, and the
// array may then hold placeholders (999): do not use them.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetParameters(uint32_t id, int32_t scheme,
                                                         ZELValueArray& values);
// Stores every entry of values for the current user (the count is not
// checked); they reach the machine-wide store through ZEL_cmd_UpdateHKLM.
// 0 when the store fails; entries before the failure stay written.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_SetParameters(uint32_t id, int32_t scheme,
                                                         const ZELValueArray& values);
// 1 with the scheme's defaults; 0 when it has none (also when the system
// gives no name for the scheme), and the array may then hold placeholders.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetDefaultParameters(uint32_t id, int32_t scheme,
                                                                ZELValueArray& values);
// index 0: AC, 1: DC. 1 with the labels (labels and options pair by
// position); 0, the array untouched, for a missing identifier or an on/off
// function, which has neither.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetLabels(uint32_t id, int32_t index,
                                                     ZELStringArray& labels);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_GetOptions(uint32_t id, int32_t index,
                                                      ZELValueArray& options);
// The position of value among the options (the first, counted from 0), or -1.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_Param2Index(uint32_t id, int32_t index, uint32_t value);
// Generate the scheme's command list from what ZEL_func_GetParameters gives
// (CU: from the current user's values, or else the defaults) and store it for
// the current user: 1 when stored, 0 when not.
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_CreateCommands(int32_t scheme);
DEZODI_EXPORT int32_t DEZODI_CALL ZEL_func_CreateCommandsCU(int32_t scheme);

}  // extern "C"

#endif  // DEZODI_DEZODI_H_
