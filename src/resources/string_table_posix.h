// The library's string table on POSIX (the Windows build has it in
// DEZODI.rc): the data files, relative to the library's directory, and the
// library's own file name.
#ifndef DEZODI_RESOURCES_STRING_TABLE_POSIX_H_
#define DEZODI_RESOURCES_STRING_TABLE_POSIX_H_

#include <cstdint>

namespace dezodi::resources {

struct StringTableEntry {
  uint32_t id;
  const char* text;
};

inline constexpr StringTableEntry kStringTable[] = {
    {1, "data\\data.ini"},
    {2, "data\\data.ini"},
    {3, "data\\data.ini"},
    {4, "libdezodi.so"},
};

}  // namespace dezodi::resources

#endif  // DEZODI_RESOURCES_STRING_TABLE_POSIX_H_
