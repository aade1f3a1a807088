// GUID text parsing over arbitrary UTF-16 text.
#include <cstdint>

#include "datafiles/guid_text.h"
#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "platform/coding.h"

namespace dezodi::fuzz {
namespace {

// One hexadecimal digit, either case; -1 for anything else.
int HexDigit(ZELCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// `count` digits at `start`; false when one is not a digit.
bool Hex(const ZELString& text, size_t start, size_t count, uint64_t* value) {
  *value = 0;
  for (size_t i = 0; i < count; ++i) {
    int d = HexDigit(text[start + i]);
    if (d < 0) return false;
    *value = *value << 4 | static_cast<uint64_t>(d);
  }
  return true;
}

}  // namespace

// Two bytes per character, little-endian; an odd last byte is dropped.
int GuidTextTarget(const uint8_t* data, size_t size) {
  ZELString text = GetUtf16(data, size, ByteOrder::kLittleEndian);

  platform::Guid guid;
  guid.data1 = 0xFFFFFFFF;
  const bool parsed = ParseGuidText(text, &guid);

  // The rule, read again: at least 36 characters; the first 8, and the
  // groups of 4, 4, 4 and 12 that start 27, 22, 17 and 12 characters before
  // the end, are hexadecimal.
  const size_t n = text.size();
  uint64_t d1 = 0, d2 = 0, d3 = 0, d4 = 0, d5 = 0;
  const bool expected = n >= 36 && Hex(text, 0, 8, &d1) && Hex(text, n - 27, 4, &d2) &&
                        Hex(text, n - 22, 4, &d3) && Hex(text, n - 17, 4, &d4) &&
                        Hex(text, n - 12, 12, &d5);
  FUZZ_CHECK(parsed == expected);
  if (!parsed) {
    FUZZ_CHECK(guid.data1 == 0 && guid.data2 == 0 && guid.data3 == 0);
    for (uint8_t b : guid.data4) FUZZ_CHECK(b == 0);
    return 0;
  }
  FUZZ_CHECK(guid.data1 == d1);
  FUZZ_CHECK(guid.data2 == d2);
  FUZZ_CHECK(guid.data3 == d3);
  FUZZ_CHECK(guid.data4[0] == (d4 >> 8) && guid.data4[1] == (d4 & 0xFF));
  for (int b = 0; b < 6; ++b) FUZZ_CHECK(guid.data4[2 + b] == ((d5 >> (8 * (5 - b))) & 0xFF));
  return 0;
}

}  // namespace dezodi::fuzz
