#include "datafiles/guid_text.h"

#include <cstdint>

#include "platform/text.h"

namespace dezodi {
namespace {

constexpr size_t kMinimumChars = 36;

// Only ASCII letters need folding: no other character upper-cases to a
// hexadecimal digit, so the outcome is that of a full upper-casing.

// `digits` hexadecimal digits of `text` from `start`, most significant first.
bool ReadHex(const ZELString& text, size_t start, size_t digits, uint64_t* value) {
  uint64_t v = 0;
  for (size_t i = start; i < start + digits; ++i) {
    ZELCHAR c = AsciiUpper(text[i]);
    uint64_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint64_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<uint64_t>(c - 'A' + 10);
    } else {
      return false;
    }
    v = (v << 4) | d;
  }
  *value = v;
  return true;
}

}  // namespace

bool ParseGuidText(const ZELString& text, platform::Guid* guid) {
  *guid = platform::Guid{};
  const size_t n = text.size();
  if (n < kMinimumChars) return false;

  // The groups after the first are counted from the end, so a longer text
  // (anything between the first group and the rest) is not examined there;
  // the separators are never examined.
  uint64_t data1, data2, data3, clock_seq, node;
  if (!ReadHex(text, 0, 8, &data1) || !ReadHex(text, n - 27, 4, &data2) ||
      !ReadHex(text, n - 22, 4, &data3) || !ReadHex(text, n - 17, 4, &clock_seq) ||
      !ReadHex(text, n - 12, 12, &node)) {
    return false;
  }

  platform::Guid parsed;
  parsed.data1 = static_cast<uint32_t>(data1);
  parsed.data2 = static_cast<uint16_t>(data2);
  parsed.data3 = static_cast<uint16_t>(data3);
  parsed.data4[0] = static_cast<uint8_t>(clock_seq >> 8);
  parsed.data4[1] = static_cast<uint8_t>(clock_seq);
  for (int b = 0; b < 6; ++b) parsed.data4[2 + b] = static_cast<uint8_t>(node >> (8 * (5 - b)));
  *guid = parsed;
  return true;
}

}  // namespace dezodi
