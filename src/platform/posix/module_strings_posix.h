// Indirect strings ("@<file>,-<number>,<text>") and the per-language string
// tables of ours that stand in for the named modules' string resources.
#ifndef DEZODI_PLATFORM_POSIX_MODULE_STRINGS_POSIX_H_
#define DEZODI_PLATFORM_POSIX_MODULE_STRINGS_POSIX_H_

#include <cstdint>

#include "dezodi/dezodi.h"
#include "platform/language.h"
#include "platform/profile.h"

namespace dezodi::platform {

// The parts of "@<file>,-<number>,<text>" or "@<file>,-<number>". The file
// may itself hold commas: the first ",-<digits>" after the '@' that is
// followed by a comma or by the end of the text ends it.
struct IndirectString {
  ZELString module;       // as written, e.g. "%SystemRoot%\system32\powrprof.dll"
  uint32_t number = 0;    // saturates at 2^31, as the Windows parse of "-<digits>" does
  bool has_text = false;  // false for the form without a text
  ZELString text;         // what to show when no table has the string
};

// False, *parts untouched, for a text not in the indirect form.
bool ParseIndirectString(const ZELString& text, IndirectString* parts);

// String `number` of a module is key "<n>" (decimal) of section "Strings" in "<language>/<module
// file name>.ini", looked for where the platform's language lookup finds language files (beside the
// library). The module file name is the last component of the module path (after '\' or
// '/'), in ASCII lower case: "%SystemRoot%\system32\powrprof.dll" and
// "PowrProf.dll" both give "powrprof.dll.ini". The language is the user's.
// As Windows loads a module's string, n is the number's low 16 bits (string
// numbers are 16-bit, so 65538 is string 2), and number 0 names no string.
class ModuleStrings {
 public:
  ModuleStrings(Language& language, ProfileReader& profile)
      : language_(language), profile_(profile) {}

  // The text of an indirect string in the user's language: the table's,
  // else the text after the number. Any other text, and the form without a
  // text that no table resolves, is returned as it is.
  ZELString Resolve(const ZELString& text);

 private:
  // False when there is no table for the module or it lacks the string
  // (an empty text counts as lacking).
  bool Lookup(const ZELString& module, uint32_t number, ZELString* text);

  Language& language_;
  ProfileReader& profile_;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_MODULE_STRINGS_POSIX_H_
