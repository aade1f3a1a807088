#include "core/data_dir.h"

#include <filesystem>

#include "core/library.h"

namespace dezodi::cli {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

}  // namespace

ZELString DataDirModule::GetModulePath(const ZELString& file_name) {
  return FromUtf8(dir_ + kSeparator + ToUtf8(file_name));
}

bool DataDirLanguage::FindLanguageFile(const ZELString& file_name, const ZELString& language,
                                       ZELString* path) {
  const std::string lang = ToUtf8(language);
  const std::string file = ToUtf8(file_name);
  // Bare names only: nothing may climb out of the directory.
  if (lang.empty() || file.empty() || lang.find_first_of("/\\") != std::string::npos ||
      file.find_first_of("/\\") != std::string::npos || lang == "." || lang == "..")
    return false;
  const std::string candidate = dir_ + kSeparator + lang + kSeparator + file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(candidate), ec)) return false;
  *path = FromUtf8(candidate);
  return true;
}

}  // namespace dezodi::cli
