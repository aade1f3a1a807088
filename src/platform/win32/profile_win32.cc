/*
 * Forwards profile reads straight to the system and keeps no state of its own.
 */
#include "platform/win32/profile_win32.h"

#include "platform/win32/windows_api.h"

namespace dezodi::platform {

uint32_t Win32ProfileReader::ReadProfileInt(const ZELString& section, const ZELString& key,
                                            int32_t default_value, const ZELString& file) {
  // The result is unsigned, so a default of -1 comes back as 4294967295 when the key is missing.
  return GetPrivateProfileIntW(section.c_str(), key.c_str(), default_value, file.c_str());
}

uint32_t Win32ProfileReader::ReadProfileText(const ZELString& section, const ZELString& key,
                                             const ZELString& default_text, ZELCHAR* buffer,
                                             uint32_t buffer_chars, const ZELString& file) {
  // The count leaves out the terminator; text that does not fit is cut, which gives buffer_chars -
  // 1.
  return GetPrivateProfileStringW(section.c_str(), key.c_str(), default_text.c_str(), buffer,
                                  buffer_chars, file.c_str());
}

}  // namespace dezodi::platform
