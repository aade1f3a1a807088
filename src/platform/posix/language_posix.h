#ifndef DEZODI_PLATFORM_POSIX_LANGUAGE_POSIX_H_
#define DEZODI_PLATFORM_POSIX_LANGUAGE_POSIX_H_

#include <string>

#include "platform/language.h"

namespace dezodi::platform {

// The language from LC_ALL, LC_MESSAGES or LANG ("de_DE.UTF-8" gives
// "de-DE"; C, POSIX or nothing give "en-US"). Language files are looked for
// as "<library dir>/<language>/<file name>".
class PosixLanguage : public Language {
 public:
  bool GetUserLanguageName(ZELString* name) override;
  bool FindLanguageFile(const ZELString& file_name, const ZELString& language,
                        ZELString* path) override;
};

// The language name for a locale value such as "de_DE.UTF-8@euro".
std::string LanguageNameFromLocale(const std::string& locale);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_LANGUAGE_POSIX_H_
