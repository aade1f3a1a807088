// The baseline of the profile reader workload: the same parser and reading
// rules, but the whole file read and parsed again at every read, as a
// reader without a cache does.
#ifndef DEZODI_BENCH_NAIVE_PROFILE_READER_H_
#define DEZODI_BENCH_NAIVE_PROFILE_READER_H_

#include "platform/profile.h"

namespace dezodi::bench {

// Paths are UTF-8 file names as the host sees them ('\' is not special). A
// file that cannot be read reads as a missing one.
class NaiveProfileReader : public platform::ProfileReader {
 public:
  uint32_t ReadProfileInt(const ZELString& section, const ZELString& key, int32_t default_value,
                          const ZELString& file) override;
  uint32_t ReadProfileText(const ZELString& section, const ZELString& key,
                           const ZELString& default_text, ZELCHAR* buffer, uint32_t buffer_chars,
                           const ZELString& file) override;
};

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_NAIVE_PROFILE_READER_H_
