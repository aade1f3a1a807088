// --data DIR: the library's core reads the data files of DIR as it reads
// those beside itself. Only where the module lies changes; the core's own
// lookup (string table names, the library's directory, the language
// folders with the en-US fallback) runs unchanged.
#ifndef DEZODI_TOOLS_DEZODI_CORE_INTERNAL_DATA_DIR_H_
#define DEZODI_TOOLS_DEZODI_CORE_INTERNAL_DATA_DIR_H_

#include <string>

#include "core/internal/library.h"

namespace dezodi::cli {

// The module found in `dir`, whatever its name.
class DataDirModule : public platform::Module {
 public:
  DataDirModule(platform::Module& real, std::string dir) : real_(real), dir_(std::move(dir)) {}
  ZELString GetModulePath(const ZELString& file_name) override;
  ZELString RemoveFileSpec(const ZELString& path) override { return real_.RemoveFileSpec(path); }

 private:
  platform::Module& real_;
  std::string dir_;
};

// The user's language as the platform has it; its files looked for in
// "<dir>/<language>/<file>", as beside the library.
class DataDirLanguage : public platform::Language {
 public:
  DataDirLanguage(platform::Language& real, std::string dir) : real_(real), dir_(std::move(dir)) {}
  bool GetUserLanguageName(ZELString* name) override;
  bool FindLanguageFile(const ZELString& file_name, const ZELString& language,
                        ZELString* path) override;

 private:
  platform::Language& real_;
  std::string dir_;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_INTERNAL_DATA_DIR_H_
