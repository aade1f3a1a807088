/*
 * Turns the locale environment variables into a language name and finds files kept per language
 * beneath the directory of the module holding this code. The two lookups share no state: a caller
 * gets a name from the first and passes it to the second. Nothing is cached, so each call reads
 * the environment or the file system anew.
 */
#include "platform/posix/language_posix.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/posix/module_posix.h"
#include "platform/text.h"

namespace dezodi::platform {
namespace {

// Language names are at most 84 characters (85 with the terminator).
constexpr size_t kMaxLanguageChars = 84;

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string LanguageNameFromLocale(const std::string& locale) {
  // With neither '.' nor '@' the search gives npos and the whole value is kept; a value such as
  // ".UTF-8" leaves nothing and falls to the default below.
  std::string name = locale.substr(0, locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "en-US";
  for (char& c : name)
    if (c == '_') c = '-';
  if (name.size() > kMaxLanguageChars) name.resize(kMaxLanguageChars);
  return name;
}

bool PosixLanguage::GetUserLanguageName(ZELString* name) {
  const char* locale = nullptr;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable set to an empty string counts as unset, so an empty LC_ALL does not hide LANG.
    if (value && *value) {
      locale = value;
      break;
    }
  }
  *name = FromUtf8(LanguageNameFromLocale(locale ? locale : ""));
  return true;
}

bool PosixLanguage::FindLanguageFile(const ZELString& file_name, const ZELString& language,
                                     ZELString* path) {
  std::string lang = ToUtf8(language);
  std::string file = ToUtf8(file_name);
  // Only bare names and plain language names: nothing may climb out of the
  // library's directory.
  if (lang.empty() || file.empty() || lang.find_first_of("/\\") != std::string::npos ||
      file.find_first_of("/\\") != std::string::npos || lang == "." || lang == "..")
    return false;
  std::string candidate = OwnModuleDirectory() + "/" + lang + "/" + file;
  if (!IsRegularFile(candidate)) return false;
  *path = FromUtf8(candidate);
  return true;
}

}  // namespace dezodi::platform
