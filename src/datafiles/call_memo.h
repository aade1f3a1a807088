// What one export call looks up once and reuses for every function it
// handles: where the data files and the strings file lie, and the scheme's
// identity (its GUID and friendly name). A call already sees one snapshot
// of the registry and one version of each file, so looking again for the
// next function could only give the same answer. Dropped when the call
// ends; outside an export call nothing is kept.
#ifndef DEZODI_DATAFILES_CALL_MEMO_H_
#define DEZODI_DATAFILES_CALL_MEMO_H_

#include <cstdint>
#include <vector>

#include "dezodi/dezodi.h"
#include "platform/platform.h"

namespace dezodi {

class CallMemo {
 public:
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
  };

  // Bracket one export call (nesting is counted). One thread at a time, as
  // for the exports themselves.
  static void BeginCall();
  static void EndCall();
  // The memo of the call in progress on `platform`; null outside a call.
  static CallMemo* For(platform::Platform& platform);

  std::vector<DataFile> data_files;
  std::vector<StringsFile> strings_files;
  std::vector<SchemeIdentity> schemes;

 private:
  void Clear();

  const platform::Platform* platform_ = nullptr;
};

}  // namespace dezodi

#endif  // DEZODI_DATAFILES_CALL_MEMO_H_
