#ifndef DEZODI_PLATFORM_POSIX_LANGUAGE_POSIX_H_
#define DEZODI_PLATFORM_POSIX_LANGUAGE_POSIX_H_

#include <string>

#include "platform/language.h"

namespace dezodi::platform {

// The language from LC_ALL, LC_MESSAGES or LANG ("de_DE.UTF-8" gives
// "de-DE"; C, POSIX or nothing give "en-US"); under another locale the
// first entry of LANGUAGE (gettext's list) that a folder beside the library
// serves. Language files are looked for as "<library dir>/<language>/<file
// name>", and for a language without a folder in one of the same language:
// "de" and "de-AT" find "de-DE", then any other "de-..." in name order.
class PosixLanguage : public Language {
 public:
  bool GetUserLanguageName(ZELString* name) override;
  bool FindLanguageFile(const ZELString& file_name, const ZELString& language,
                        ZELString* path) override;
};

// The language name for a locale value such as "de_DE.UTF-8@euro".
std::string LanguageNameFromLocale(const std::string& locale);

// The user's language, as above, for language folders in `dir`.
std::string UserLanguageName(const std::string& dir);
// "<dir>/<language>/<file>", or the same file of a stand-in folder as above;
// "" when there is none.
std::string FindLanguageFileIn(const std::string& dir, const std::string& language,
                               const std::string& file);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_LANGUAGE_POSIX_H_
