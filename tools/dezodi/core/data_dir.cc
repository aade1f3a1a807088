/*
 * Answers module path and language lookups from one data directory, dir_, instead of from the
 * place the library lies in. On Windows the user's language still comes from the wrapped service;
 * elsewhere the directory's folders decide that too.
 */
#include "core/internal/data_dir.h"

#include <filesystem>

#include "core/internal/library.h"

namespace dezodi::cli {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

}  // namespace

// Only joins the names, without looking at the disk: "/x" and "a.txt" give "/x/a.txt".
ZELString DataDirModule::GetModulePath(const ZELString& file_name) {
  return FromUtf8(dir_ + kSeparator + ToUtf8(file_name));
}

bool DataDirLanguage::GetUserLanguageName(ZELString* name) {
#ifndef _WIN32
  // The directory's language folders decide, as those beside the library do.
  *name = FromUtf8(platform::UserLanguageName(dir_));
  return true;
#else
  return real_.GetUserLanguageName(name);
#endif
}

bool DataDirLanguage::FindLanguageFile(const ZELString& file_name, const ZELString& language,
                                       ZELString* path) {
  const std::string lang = ToUtf8(language);
  const std::string file = ToUtf8(file_name);
#ifndef _WIN32
  // An empty result means no such file; *path is then left untouched.
  const std::string found = platform::FindLanguageFileIn(dir_, lang, file);
  if (found.empty()) return false;
  *path = FromUtf8(found);
  return true;
#else
  // Bare names only: nothing may climb out of the directory.
  if (lang.empty() || file.empty() || lang.find_first_of("/\\") != std::string::npos ||
      file.find_first_of("/\\") != std::string::npos || lang == "." || lang == "..")
    return false;
  const std::string candidate = dir_ + kSeparator + lang + kSeparator + file;
  std::error_code ec;
  // With the error_code overload a failing lookup counts as not found instead of throwing.
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(candidate), ec)) return false;
  *path = FromUtf8(candidate);
  return true;
#endif
}

}  // namespace dezodi::cli
