#include "platform/win32/language_win32.h"

#include <algorithm>

#include "platform/win32/windows_api.h"

namespace dezodi::platform {
namespace {

constexpr int kLanguageChars = 85;    // LOCALE_NAME_MAX_LENGTH, terminator included
constexpr ULONG kMuiPathChars = 260;  // MAX_PATH, terminator included

}  // namespace

bool Win32Language::GetUserLanguageName(ZELString* name) {
  LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  wchar_t buffer[kLanguageChars] = {};
  int chars = LCIDToLocaleName(locale, buffer, kLanguageChars, 0);
  if (chars <= 0) return false;
  *name = ZELString(buffer);
  return true;
}

bool Win32Language::FindLanguageFile(const ZELString& file_name, const ZELString& language,
                                     ZELString* path) {
  // The language is passed in a buffer of its own: the call may write the
  // language it used into it.
  wchar_t language_buffer[kLanguageChars] = {};
  std::copy_n(language.begin(), std::min<size_t>(language.size(), kLanguageChars - 1),
              language_buffer);
  ULONG language_chars = kLanguageChars;
  wchar_t found[kMuiPathChars] = {};
  ULONG found_chars = kMuiPathChars;
  ULONGLONG enumerator = 0;
  if (!GetFileMUIPath(MUI_LANGUAGE_NAME, file_name.c_str(), language_buffer, &language_chars, found,
                      &found_chars, &enumerator))
    return false;
  found[kMuiPathChars - 1] = L'\0';
  *path = ZELString(found);
  return true;
}

}  // namespace dezodi::platform
