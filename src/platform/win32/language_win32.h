#ifndef DEZODI_PLATFORM_WIN32_LANGUAGE_WIN32_H_
#define DEZODI_PLATFORM_WIN32_LANGUAGE_WIN32_H_

#include "platform/language.h"

namespace dezodi::platform {

// GetUserDefaultUILanguage with LCIDToLocaleName, and the system's lookup of
// language-specific files, GetFileMUIPath.
class Win32Language : public Language {
 public:
  bool GetUserLanguageName(ZELString* name) override;
  bool FindLanguageFile(const ZELString& file_name, const ZELString& language,
                        ZELString* path) override;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN32_LANGUAGE_WIN32_H_
