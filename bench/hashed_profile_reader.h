// The yardstick of keyed reads: a minimal reader that parses a file once
// into one open-addressing table of every key, each slot kSlotBytes holding
// the hash, the folded "section\nkey" name and the value's number, so that a
// read costs one probe of one line as a rule. It knows only what the
// benchmark files hold (ASCII, "[section]" and "key=value" lines, decimal
// integer values, names that fit a slot) and keeps no rule of the Windows
// API the library keeps, so it does no more work per read than any reader
// must: fold and hash the names it is asked for, find the slot, compare the
// name, and for a text read copy the value.
#ifndef DEZODI_BENCH_HASHED_PROFILE_READER_H_
#define DEZODI_BENCH_HASHED_PROFILE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"

namespace dezodi::bench {

template <size_t kSlotBytes>
class BasicHashedProfileReader {
 public:
  static constexpr size_t kMaxName = kSlotBytes - 9;

  // Reads and indexes `path` (UTF-8); ok() is false when it cannot, or a
  // name is longer than kMaxName.
  explicit BasicHashedProfileReader(const std::string& path);
  bool ok() const { return ok_; }

  // The integer of `key` in `section`, or `default_value`.
  uint32_t ReadInt(const ZELString& section, const ZELString& key, int32_t default_value) const;
  // The text of `key` in `section` (or `default_text`) cut to
  // buffer_chars - 1 characters and terminated; the characters copied.
  uint32_t ReadText(const ZELString& section, const ZELString& key, const ZELString& default_text,
                    ZELCHAR* buffer, uint32_t buffer_chars) const;

 private:
  struct alignas(kSlotBytes) Slot {
    uint32_t hash;
    uint32_t value;
    uint8_t size;  // 0: free
    char name[kMaxName];
  };
  static_assert(sizeof(Slot) == kSlotBytes, "slots fill cache lines exactly");
  // Where a slot's value lies in the text, for text reads alone.
  struct TextValue {
    uint32_t begin;
    uint32_t size;
  };
  static uint32_t Hash(const char* name, size_t size);
  // The slot of the name, or null.
  const Slot* Find(const ZELString& section, const ZELString& key) const;

  bool ok_ = false;
  std::string text_;
  std::vector<Slot> slots_;
  std::vector<TextValue> texts_;
  uint32_t mask_ = 0;
};

// Two slots a cache line: the yardstick of the large-file reads.
using HashedProfileReader = BasicHashedProfileReader<32>;
// One slot a line, for the longer names of the first-load files.
using WideHashedProfileReader = BasicHashedProfileReader<64>;

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_HASHED_PROFILE_READER_H_
