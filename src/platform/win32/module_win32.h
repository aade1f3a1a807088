/*
 * Finds the file path of a loaded module and cuts the last component off a path; chained, the two
 * give the module's folder.
 */
#ifndef DEZODI_PLATFORM_WIN32_MODULE_WIN32_H_
#define DEZODI_PLATFORM_WIN32_MODULE_WIN32_H_

#include "platform/module.h"

namespace dezodi::platform {

// GetModuleHandleW, GetModuleFileNameW (260 characters) and
// PathRemoveFileSpecW.
class Win32Module : public Module {
 public:
  ZELString GetModulePath(const ZELString& file_name) override;
  ZELString RemoveFileSpec(const ZELString& path) override;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN32_MODULE_WIN32_H_
