// The user's interface language and language-specific files.
#ifndef DEZODI_PLATFORM_LANGUAGE_H_
#define DEZODI_PLATFORM_LANGUAGE_H_

#include "dezodi/dezodi.h"

namespace dezodi::platform {

class Language {
 public:
  virtual ~Language() = default;

  // The user's default interface language as a name such as "en-US" (at most
  // 84 characters). False when it cannot be had.
  virtual bool GetUserLanguageName(ZELString* name) = 0;

  // The path of the version of `file_name` (a bare file name) for `language`.
  // False when there is none.
  virtual bool FindLanguageFile(const ZELString& file_name, const ZELString& language,
                                ZELString* path) = 0;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_LANGUAGE_H_
