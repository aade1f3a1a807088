#include "platform/common/profile_decoding.h"

#include <cstdint>

#include "platform/coding.h"
#include "platform/text.h"

namespace dezodi::platform {
namespace {

ZELString DecodeEightBit(std::string_view bytes) {
  ZELString out;
  out.reserve(bytes.size());
  DecodeEightBitProfileText(bytes, true, &out);
  return out;
}

ZELString DecodeUtf16(std::string_view bytes, ByteOrder order) {
  return GetUtf16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), order);
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

}  // namespace

// Well-formed UTF-8 sequences as UTF-8, every other byte as its code page
// 1252 character. A sequence is at most 4 bytes, so a chunk that is not the
// last stops short of its last 3 bytes only where one may start.
size_t DecodeEightBitProfileText(std::string_view bytes, bool last, ZELString* out) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    uint8_t b = static_cast<uint8_t>(bytes[pos]);
    if (b < 0x80) {  // the common case, kept off the calls below
      out->push_back(static_cast<ZELCHAR>(b));
      ++pos;
      continue;
    }
    if (!last && bytes.size() - pos < 4) break;
    uint32_t cp = 0;
    size_t length = Utf8SequenceAt(bytes, pos, &cp);
    if (length > 0) {
      AppendCodePoint(cp, out);
      pos += length;
    } else {
      out->push_back(Cp1252Char(b));
      ++pos;
    }
  }
  return pos;
}

bool IsEightBitProfileText(std::string_view start) {
  return !StartsWith(start, "\xEF\xBB\xBF") && !StartsWith(start, "\xFF\xFE") &&
         !StartsWith(start, "\xFE\xFF");
}

ZELString DecodeProfileText(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return FromUtf8AsWindows(bytes.substr(3));
  if (StartsWith(bytes, "\xFF\xFE")) return DecodeUtf16(bytes.substr(2), ByteOrder::kLittleEndian);
  if (StartsWith(bytes, "\xFE\xFF")) return DecodeUtf16(bytes.substr(2), ByteOrder::kBigEndian);
  return DecodeEightBit(bytes);
}

}  // namespace dezodi::platform
