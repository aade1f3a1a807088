// Where the loaded library lies.
#ifndef DEZODI_PLATFORM_MODULE_H_
#define DEZODI_PLATFORM_MODULE_H_

#include "dezodi/dezodi.h"

namespace dezodi::platform {

class Module {
 public:
  virtual ~Module() = default;

  // Full path of the loaded module whose file name is `file_name`; the host
  // program's own file when no loaded module has that name. At most 259
  // characters (a longer path is cut).
  virtual ZELString GetModulePath(const ZELString& file_name) = 0;

  // `path` without its last component and the separator before it; a root
  // keeps its separator ("C:\x" gives "C:\", "/x" gives "/").
  virtual ZELString RemoveFileSpec(const ZELString& path) = 0;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_MODULE_H_
