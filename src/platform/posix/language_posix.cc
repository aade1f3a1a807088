#include "platform/posix/language_posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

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

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders beside the library that stand in for `language` when it has
// none of its own, best first: "de" and "de-AT" take "de-DE", then any
// other "de-..." in name order.
std::vector<std::string> StandIns(const std::string& dir, const std::string& language) {
  const std::string primary = language.substr(0, language.find('-'));
  std::vector<std::string> found;
  if (primary.empty()) return found;
  std::string own_region = primary;
  for (char& c : own_region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  own_region = primary + "-" + own_region;
  if (own_region != language && IsDirectory(dir + "/" + own_region)) found.push_back(own_region);
  std::vector<std::string> others;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name != language && name != own_region && name.size() > primary.size() &&
          name.compare(0, primary.size() + 1, primary + "-") == 0)
        others.push_back(name);
    }
    closedir(d);
  }
  std::sort(others.begin(), others.end());
  found.insert(found.end(), others.begin(), others.end());
  return found;
}

// A language folder in `dir` serves `language`, itself or by a stand-in.
bool Served(const std::string& dir, const std::string& language) {
  return IsDirectory(dir + "/" + language) || !StandIns(dir, language).empty();
}

bool PlainName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." &&
         name != "..";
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

std::string UserLanguageName(const std::string& dir) {
  std::string locale;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  // LANGUAGE lists the user's languages by preference, as gettext takes it:
  // only under a locale other than C, and the first one served here.
  const std::string base = locale.substr(0, locale.find_first_of(".@"));
  const char* preferred = std::getenv("LANGUAGE");
  if (!base.empty() && base != "C" && base != "POSIX" && preferred) {
    const std::string list = preferred;
    for (size_t start = 0; start < list.size();) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      const std::string entry = list.substr(start, end - start);
      start = end + 1;
      if (entry.empty()) continue;
      const std::string language = LanguageNameFromLocale(entry);
      if (PlainName(language) && Served(dir, language)) return language;
    }
  }
  return LanguageNameFromLocale(locale);
}

std::string FindLanguageFileIn(const std::string& dir, const std::string& language,
                               const std::string& file) {
  // Only bare names and plain language names: nothing may climb out of the
  // library's directory.
  if (!PlainName(language) || !PlainName(file)) return "";
  if (IsRegularFile(dir + "/" + language + "/" + file)) return dir + "/" + language + "/" + file;
  // A language without a folder of its own takes one of the same language.
  for (const std::string& stand_in : StandIns(dir, language)) {
    if (IsRegularFile(dir + "/" + stand_in + "/" + file)) return dir + "/" + stand_in + "/" + file;
  }
  return "";
}

bool PosixLanguage::GetUserLanguageName(ZELString* name) {
  *name = FromUtf8(UserLanguageName(OwnModuleDirectory()));
  return true;
}

bool PosixLanguage::FindLanguageFile(const ZELString& file_name, const ZELString& language,
                                     ZELString* path) {
  const std::string found =
      FindLanguageFileIn(OwnModuleDirectory(), ToUtf8(language), ToUtf8(file_name));
  if (found.empty()) return false;
  *path = FromUtf8(found);
  return true;
}

}  // namespace dezodi::platform
