#ifndef DEZODI_PLATFORM_WIN32_PROFILE_WIN32_H_
#define DEZODI_PLATFORM_WIN32_PROFILE_WIN32_H_

#include "platform/profile.h"

namespace dezodi::platform {

// GetPrivateProfileIntW and GetPrivateProfileStringW, as they are: the
// system's own parsing, caching and path rules.
class Win32ProfileReader : public ProfileReader {
 public:
  uint32_t ReadProfileInt(const ZELString& section, const ZELString& key, int32_t default_value,
                          const ZELString& file) override;
  uint32_t ReadProfileText(const ZELString& section, const ZELString& key,
                           const ZELString& default_text, ZELCHAR* buffer, uint32_t buffer_chars,
                           const ZELString& file) override;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN32_PROFILE_WIN32_H_
