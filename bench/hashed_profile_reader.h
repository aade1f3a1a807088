// The yardstick of keyed reads on a large file: a minimal reader that
// parses the file once into one open-addressing table of every key, each
// slot one half of a cache line holding the hash, the folded
// "section\nkey" name and the value's number, so that a read costs one
// probe of one line as a rule. It knows only what the W5 files hold
// (ASCII, "[section]" and "key=value" lines, decimal values, names of up to
// kMaxName characters) and keeps no rule of the Windows API the library
// keeps, so it does no more work per read than any reader must: fold and
// hash the names it is asked for, find the slot, compare the name.
#ifndef DEZODI_BENCH_HASHED_PROFILE_READER_H_
#define DEZODI_BENCH_HASHED_PROFILE_READER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"

namespace dezodi::bench {

class HashedProfileReader {
 public:
  static constexpr size_t kMaxName = 23;

  // Reads and indexes `path` (UTF-8); ok() is false when it cannot, or a
  // name is longer than kMaxName.
  explicit HashedProfileReader(const std::string& path);
  bool ok() const { return ok_; }

  // The integer of `key` in `section`, or `default_value`.
  uint32_t ReadInt(const ZELString& section, const ZELString& key, int32_t default_value) const;

 private:
  struct alignas(32) Slot {
    uint32_t hash;
    uint32_t value;
    uint8_t size;  // 0: free
    char name[kMaxName];
  };
  static_assert(sizeof(Slot) == 32, "two slots a cache line");
  static uint32_t Hash(const char* name, size_t size);

  bool ok_ = false;
  std::vector<Slot> slots_;
  uint32_t mask_ = 0;
};

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_HASHED_PROFILE_READER_H_
