#include "core/internal/library_strings.h"
#include "core/internal/session.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace dezodi::cli {

bool LookupLibraryString(Context& context, uint32_t id, ZELString* text) {
  // The table is a resource of DEZODI.dll; the tool's own copy of the
  // platform layer would look in dezodi.exe.
  context.StartLibrary();
  HMODULE library = GetModuleHandleW(L"DEZODI.dll");
  const wchar_t* found = nullptr;
  int chars = library ? LoadStringW(library, id, reinterpret_cast<LPWSTR>(&found), 0) : 0;
  if (chars <= 0 || !found) return false;
  text->assign(reinterpret_cast<const ZELCHAR*>(found), static_cast<size_t>(chars));
  return true;
}

namespace {

// The tool lies beside DEZODI.dll, where the system looks: the tool's own
// services are the library's.
class PlatformLanguage : public platform::Language {
 public:
  explicit PlatformLanguage(Context& context) : context_(context) {}
  bool GetUserLanguageName(ZELString* name) override {
    return ToolPlatform(context_).language().GetUserLanguageName(name);
  }
  bool FindLanguageFile(const ZELString& file_name, const ZELString& language,
                        ZELString* path) override {
    return ToolPlatform(context_).language().FindLanguageFile(file_name, language, path);
  }

 private:
  Context& context_;
};

class PlatformPower : public platform::Power {
 public:
  explicit PlatformPower(Context& context) : context_(context) {}
  std::unique_ptr<platform::PowerLibrary> LoadPowerLibrary() override {
    return ToolPlatform(context_).power().LoadPowerLibrary();
  }

 private:
  Context& context_;
};

}  // namespace

std::unique_ptr<platform::Language> NewLibraryLanguage(Context& context) {
  return std::make_unique<PlatformLanguage>(context);
}

std::unique_ptr<platform::Power> NewLibraryPower(Context& context) {
  return std::make_unique<PlatformPower>(context);
}

}  // namespace dezodi::cli
