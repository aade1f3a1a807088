#include "datafiles/key_name.h"

#include <cstddef>
#include <cstdint>

namespace dezodi {

void AppendDecimal(int32_t value, ZELString* out) {
  // The magnitude in unsigned arithmetic, so INT32_MIN's fits; written from
  // the end of a buffer wide enough for a sign and ten digits.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  ZELCHAR text[11];
  size_t start = sizeof(text) / sizeof(text[0]);
  do {
    text[--start] = static_cast<ZELCHAR>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) text[--start] = ZELCHAR('-');
  out->append(text + start, sizeof(text) / sizeof(text[0]) - start);
}

const ZELString& KeyName::Of(const ZELString& prefix, int32_t n) {
  text_.assign(prefix);
  AppendDecimal(n, &text_);
  return text_;
}

const ZELString& KeyName::Of(const ZELString& prefix, int32_t n, int32_t m) {
  text_.assign(prefix);
  AppendDecimal(n, &text_);
  AppendDecimal(m, &text_);
  return text_;
}

}  // namespace dezodi
