// Keyed reading of INI-style files with the private-profile rules.
#ifndef DEZODI_PLATFORM_PROFILE_H_
#define DEZODI_PLATFORM_PROFILE_H_

#include <cstdint>

#include "dezodi/dezodi.h"

namespace dezodi::platform {

class ProfileReader {
 public:
  virtual ~ProfileReader() = default;

  // The integer of `key` in `section` of `file`; `default_value` (as an
  // unsigned number) when the file, section or key is absent or empty.
  virtual uint32_t ReadProfileInt(const ZELString& section, const ZELString& key,
                                  int32_t default_value, const ZELString& file) = 0;

  // Copies the text of the key (or the default) into `buffer`, cut to
  // buffer_chars - 1 characters and terminated; returns the characters copied.
  // buffer_chars 0: returns 0 and leaves the buffer alone.
  virtual uint32_t ReadProfileText(const ZELString& section, const ZELString& key,
                                   const ZELString& default_text, ZELCHAR* buffer,
                                   uint32_t buffer_chars, const ZELString& file) = 0;

  // Bracket one export call (nesting is counted). Within a call a backend
  // may check each file once and answer the call's later reads from what
  // it found then: the call sees every file as it was at the call's first
  // read of it, and a changed file is seen by the next call.
  virtual void BeginCallScope() {}
  virtual void EndCallScope() {}
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_PROFILE_H_
