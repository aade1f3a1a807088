// The yardstick of keyed reads on a large file: a minimal reader that
// parses the file once into one open-addressing table of every key, by the
// hash of its folded section and key name, and answers an integer read with
// one probe and the value's decimal digits. It knows only what the W5 files
// hold (ASCII, "[section]" and "key=value" lines, decimal values) and keeps
// no rule of the Windows API the library keeps, so it does no more work
// per read than any reader must: fold and hash the names it is asked for,
// find the entry, compare its name, read the number.
#ifndef DEZODI_BENCH_HASHED_PROFILE_READER_H_
#define DEZODI_BENCH_HASHED_PROFILE_READER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"

namespace dezodi::bench {

class HashedProfileReader {
 public:
  // Reads and indexes `path` (UTF-8); ok() is false when it cannot.
  explicit HashedProfileReader(const std::string& path);
  bool ok() const { return ok_; }

  // The integer of `key` in `section`, or `default_value`.
  uint32_t ReadInt(const ZELString& section, const ZELString& key, int32_t default_value) const;

 private:
  struct Entry {
    uint32_t hash = 0;
    uint32_t name_begin = 0;   // folded "section\nkey" in names_
    uint32_t name_size = 0;    // 0: a free slot
    uint32_t value_begin = 0;  // in text_
  };
  static uint32_t Hash(const char* name, size_t size);

  bool ok_ = false;
  std::string text_;
  std::string names_;
  std::vector<Entry> slots_;
  uint32_t mask_ = 0;
};

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_HASHED_PROFILE_READER_H_
