#include <sys/stat.h>

#include "core/internal/library.h"
#include "core/internal/library_strings.h"
#include "core/internal/session.h"

namespace dezodi::cli {

bool LookupLibraryString(Context& context, uint32_t id, ZELString* text) {
  // The POSIX table is compiled into the platform layer, the tool's too.
  platform::Resources& resources = ToolPlatform(context).resources();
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
    *name = FromUtf8(platform::UserLanguageName(LibraryDirectory()));
    return true;
  }
  bool FindLanguageFile(const ZELString& file_name, const ZELString& language,
                        ZELString* path) override {
    const std::string dir = LibraryDirectory();
    if (dir.empty()) return false;
    const std::string found =
        platform::FindLanguageFileIn(dir, ToUtf8(language), ToUtf8(file_name));
    if (found.empty()) return false;
    *path = FromUtf8(found);
    return true;
  }

 private:
  // Where the library lies: its language folders are beside it.
  std::string LibraryDirectory() {
    platform::Module& module = ToolPlatform(context_).module();
    ZELString library;
    if (!LookupLibraryString(context_, kModuleNameEntry, &library)) return "";
    return ToUtf8(module.RemoveFileSpec(module.GetModulePath(library)));
  }

  Context& context_;
};

}  // namespace

std::unique_ptr<platform::Language> NewLibraryLanguage(Context& context) {
  return std::make_unique<LanguageBesideLibrary>(context);
}

std::unique_ptr<platform::Power> NewLibraryPower(Context& context) {
  return std::make_unique<platform::PosixPower>(ToolPlatform(context).registry(),
                                                context.library().language(),
                                                ToolPlatform(context).profile());
}

}  // namespace dezodi::cli
