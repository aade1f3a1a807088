// Private-profile (INI) files parsed from bytes, and the keyed reading rules
// of GetPrivateProfileStringW / GetPrivateProfileIntW applied to them.
// Pure: no file access, so it can be tested and fuzzed on strings.
#ifndef DEZODI_PLATFORM_COMMON_PROFILE_PARSER_H_
#define DEZODI_PLATFORM_COMMON_PROFILE_PARSER_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "dezodi/dezodi.h"

namespace dezodi::platform {

struct ProfileEntry {
  ZELString key;
  ZELString value;
  bool has_value = false;  // false for a line without '='
};

struct ProfileSection {
  ZELString name;
  std::vector<ProfileEntry> entries;
};

class ProfileDocument {
 public:
  // Decodes (BOM-selected UTF-8/UTF-16, else 8-bit text) and parses.
  static ProfileDocument Parse(std::string_view bytes);

  // The first section whose name matches, then its first matching key;
  // null when absent. Names are trimmed and compared ignoring ASCII case.
  const ProfileEntry* Find(const ZELString& section, const ZELString& key) const;

  const std::vector<ProfileSection>& sections() const { return sections_; }

 private:
  std::vector<ProfileSection> sections_;
};

// GetPrivateProfileStringW over a parsed file; `document` null stands for a
// file that does not exist.
uint32_t ReadProfileText(const ProfileDocument* document, const ZELString& section,
                         const ZELString& key, const ZELString& default_text,
                         ZELCHAR* buffer, uint32_t buffer_chars);

// GetPrivateProfileIntW over a parsed file.
uint32_t ReadProfileInt(const ProfileDocument* document, const ZELString& section,
                        const ZELString& key, int32_t default_value);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_COMMON_PROFILE_PARSER_H_
