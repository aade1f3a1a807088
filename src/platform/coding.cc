#include "platform/coding.h"

namespace dezodi {

uint32_t GetBigEndian32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
         static_cast<uint32_t>(in[2]) << 8 | static_cast<uint32_t>(in[3]);
}

void PutUtf16(std::basic_string_view<ZELCHAR> text, ByteOrder order, uint8_t* out) {
  // Offset of the low byte in each pair: 0x20AC becomes AC 20 in little-endian, 20 AC in
  // big-endian.
  const size_t low = order == ByteOrder::kLittleEndian ? 0 : 1;
  for (size_t i = 0; i < text.size(); ++i) {
    uint16_t unit = static_cast<uint16_t>(text[i]);
    out[2 * i + low] = static_cast<uint8_t>(unit & 0xFF);
    out[2 * i + 1 - low] = static_cast<uint8_t>(unit >> 8);
  }
}

ZELString GetUtf16(const uint8_t* bytes, size_t size, ByteOrder order) {
  const size_t low = order == ByteOrder::kLittleEndian ? 0 : 1;
  // Five bytes give two units; the fifth is never read.
  ZELString text(size / 2, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<ZELCHAR>(bytes[2 * i + low] | (bytes[2 * i + 1 - low] << 8));
  }
  return text;
}

ZELString GetTerminatedUtf16Le(const uint8_t* bytes, size_t size) {
  ZELString text = GetUtf16(bytes, size, ByteOrder::kLittleEndian);
  size_t end = text.find(static_cast<ZELCHAR>(0));
  if (end != ZELString::npos) text.resize(end);
  return text;
}

}  // namespace dezodi
