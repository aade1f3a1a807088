// Numbers and UTF-16 text as bytes, whatever the host's byte order.
// Portable: used by the core, both backends, the .reg codec and the tools.
#ifndef DEZODI_PLATFORM_CODING_H_
#define DEZODI_PLATFORM_CODING_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dezodi/dezodi.h"

namespace dezodi {

// 32-bit numbers, little-endian (registry values, command records) and
// big-endian (file headers). `in` and `out` point at four bytes.
// Inline: a command list is nine of them per record.
inline void PutFixed32(uint32_t value, uint8_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t GetFixed32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}
uint32_t GetBigEndian32(const uint8_t* in);

enum class ByteOrder { kLittleEndian, kBigEndian };

// Writes the 2 * text.size() bytes of `text` to `out`; no terminator.
void PutUtf16(std::basic_string_view<ZELCHAR> text, ByteOrder order, uint8_t* out);

// Appends the 2 * text.size() bytes of `text` in UTF-16LE to `out` (a
// std::string or a std::vector<uint8_t>); no terminator.
template <typename Bytes>
void AppendUtf16Le(const ZELString& text, Bytes* out) {
  if (text.empty()) return;
  size_t start = out->size();
  out->resize(start + 2 * text.size());
  PutUtf16(text, ByteOrder::kLittleEndian, reinterpret_cast<uint8_t*>(&(*out)[0]) + start);
}

// Every whole code unit of `size` bytes; an odd last byte is no character.
// Units are passed on as they are (an unpaired surrogate stays, and so does
// a null character).
ZELString GetUtf16(const uint8_t* bytes, size_t size, ByteOrder order);
inline ZELString GetUtf16Le(std::string_view bytes) {
  return GetUtf16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                  ByteOrder::kLittleEndian);
}

// As GetUtf16 in little-endian order, up to the first null character (the
// whole text when there is none): the text of a stored string.
ZELString GetTerminatedUtf16Le(const uint8_t* bytes, size_t size);

}  // namespace dezodi

#endif  // DEZODI_PLATFORM_CODING_H_
