/*
 * Finds the library's strings and language files on POSIX and builds the power object that relies
 * on them. The string lookup supplies the library's module name, from which the language object
 * works out the directory to search. The power object then gets its language from the context
 * instead of the platform layer's own.
 */
#include <sys/stat.h>

#include "core/library.h"
#include "core/library_strings.h"

namespace dezodi::cli {

// An empty string counts as not found, and *text changes only on success.
bool LookupLibraryString(Context& context, uint32_t id, ZELString* text) {
  // The POSIX table is compiled into the platform layer, the tool's too.
  platform::Resources& resources = context.platform().resources();
  resources.AddLibraryToResourceChain();
  ZELString found;
  if (!resources.LookupString(id, &found) || found.empty()) return false;
  *text = found;
  return true;
}

}  // namespace dezodi::cli

namespace dezodi::cli {
namespace {

// The platform's language name; the file is looked for in the library's
// directory, with the platform layer's rules for names.
class LanguageBesideLibrary : public platform::Language {
 public:
  explicit LanguageBesideLibrary(Context& context) : context_(context) {}
  bool GetUserLanguageName(ZELString* name) override {
    return context_.platform().language().GetUserLanguageName(name);
  }
  bool FindLanguageFile(const ZELString& file_name, const ZELString& language,
                        ZELString* path) override {
    const std::string lang = ToUtf8(language), file = ToUtf8(file_name);
    // Both names must be single path components, since they are joined into dir/language/file:
    // "ja" passes, "../ja" and ".." do not.
    if (lang.empty() || file.empty() || lang.find_first_of("/\\") != std::string::npos ||
        file.find_first_of("/\\") != std::string::npos || lang == "." || lang == "..")
      return false;
    platform::Module& module = context_.platform().module();
    ZELString library;
    if (!LookupLibraryString(context_, kModuleNameEntry, &library)) return false;
    const std::string dir = ToUtf8(module.RemoveFileSpec(module.GetModulePath(library)));
    const std::string candidate = dir + "/" + lang + "/" + file;
    struct stat st;
    // stat follows links, so a link to a regular file is accepted, while a directory of that name
    // is not.
    if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *path = FromUtf8(candidate);
    return true;
  }

 private:
  // Not owned: the context must outlive this object.
  Context& context_;
};

}  // namespace

std::unique_ptr<platform::Language> NewLibraryLanguage(Context& context) {
  return std::make_unique<LanguageBesideLibrary>(context);
}

std::unique_ptr<platform::Power> NewLibraryPower(Context& context) {
  return std::make_unique<platform::PosixPower>(
      context.platform().registry(), context.library_language(), context.platform().profile());
}

}  // namespace dezodi::cli
