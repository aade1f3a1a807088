// What one call of the library has asked the platform once and reuses for
// every function it handles: where the data files and the strings file lie
// (string table, module and language), and a scheme's identity (its GUID
// and friendly name, and which localised names compare equal to it). A call already sees one
// snapshot of the registry and one version of each file, so asking again for the next function
// could only give the same answer. The call's context (frame/call_context.h) owns it and makes it
// the platform's for the call's length; outside a call the platform has none and every lookup asks
// afresh.
#ifndef DEZODI_PLATFORM_CALL_MEMO_H_
#define DEZODI_PLATFORM_CALL_MEMO_H_

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "dezodi/dezodi.h"

namespace dezodi::platform {

struct CallMemo {
  struct DataFile {
    uint32_t entry;
    ZELString builtin;
    ZELString path;
    ZELString library_dir;
  };
  struct StringsFile {
    ZELString library_dir;
    ZELString path;
  };
  struct SchemeIdentity {
    int32_t scheme;
    bool found;  // GUID and friendly name were both had
    ZELString friendly_name;
    // Localised names the call compared with friendly_name, and whether the
    // platform held them equal: the few every function's defaults name.
    std::vector<std::pair<ZELString, bool>> compared;
  };

  // Lists, so that what a reader was handed stays where it is while later
  // lookups of the call add to them.
  std::list<DataFile> data_files;
  std::list<StringsFile> strings_files;
  std::list<SchemeIdentity> schemes;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_CALL_MEMO_H_
