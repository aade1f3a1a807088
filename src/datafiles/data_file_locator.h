// Where the data files and the localised strings file lie. Looked up once
// per call (the call's memo, platform/call_memo.h); nothing is remembered between
// calls.
#ifndef DEZODI_DATAFILES_DATA_FILE_LOCATOR_H_
#define DEZODI_DATAFILES_DATA_FILE_LOCATOR_H_

#include <cstdint>

#include "dezodi/dezodi.h"
#include "platform/platform.h"

namespace dezodi {

// String table entries naming the data files and the library module.
inline constexpr uint32_t kFunctionFileEntry = 1;
inline constexpr uint32_t kCommandFileEntry = 2;
inline constexpr uint32_t kDefaultFileEntry = 3;
inline constexpr uint32_t kModuleNameEntry = 4;

inline constexpr char kFunctionFileBuiltin[] = "data\\function.txt";
inline constexpr char kCommandFileBuiltin[] = "data\\command.txt";
inline constexpr char kDefaultFileBuiltin[] = "data\\default.txt";

// The full path of the data file named by string table entry `entry` (or
// `builtin` when the entry is absent or empty), joined to the library's
// directory with one backslash. When entry 4 is absent the name is returned
// unchanged (relative) and *library_dir is empty.
ZELString ResolveDataFilePath(platform::Platform& platform, uint32_t entry,
                              const ZELString& builtin, ZELString* library_dir);
// The same into *path, whose storage is reused.
void ResolveDataFilePath(platform::Platform& platform, uint32_t entry, const ZELString& builtin,
                         ZELString* path, ZELString* library_dir);

// Rooms for the names below outside a call.
struct DataFileRooms {
  ZELString path;
  ZELString library_dir;
};

// The same as names a reader may hold for the length of its request without
// copying them: within a call the call's own (valid until the call ends),
// outside one the lookup's, kept in `rooms`. *library_dir, when asked for,
// points at the library's directory the same way.
const ZELString& DataFilePath(platform::Platform& platform, uint32_t entry,
                              const ZELString& builtin, DataFileRooms* rooms,
                              const ZELString** library_dir);

// The language-specific strings file for the user's interface language.
// 1 with *path set when the platform finds one; 0 otherwise.
int32_t FindStringsFile(platform::Platform& platform, const ZELString& file_name, ZELString* path);

// The strings file to read: empty when `library_dir` is empty (no entry 4);
// else the language-specific file, or "<dir>\en-US\ZELStrings.ini".
ZELString LocateStringsFile(platform::Platform& platform, const ZELString& library_dir);
void LocateStringsFile(platform::Platform& platform, const ZELString& library_dir, ZELString* path);
// The same as a name held as DataFilePath's are; `room` serves outside a call.
const ZELString& StringsFilePath(platform::Platform& platform, const ZELString& library_dir,
                                 ZELString* room);

// Text reading as the data-file readers do it: a 256-character buffer (so at
// most 255 characters). An empty `file` reads as the default.
ZELString ReadProfileText256(platform::ProfileReader& profile, const ZELString& section,
                             const ZELString& key, const ZELString& default_text,
                             const ZELString& file);
// The same into *text, whose storage is reused; `text` must be none of the
// other arguments.
void ReadProfileText256(platform::ProfileReader& profile, const ZELString& section,
                        const ZELString& key, const ZELString& default_text, const ZELString& file,
                        ZELString* text);

}  // namespace dezodi

#endif  // DEZODI_DATAFILES_DATA_FILE_LOCATOR_H_
