#include "platform/common/profile_decoding.h"

#include <cstdint>

#include "platform/coding.h"
#include "platform/text.h"

namespace dezodi::platform {
namespace {

// Well-formed UTF-8 sequences as UTF-8, every other byte as its code page
// 1252 character.
ZELString DecodeEightBit(std::string_view bytes) {
  ZELString out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    uint8_t b = static_cast<uint8_t>(bytes[pos]);
    if (b < 0x80) {  // the common case, kept off the calls below
      out.push_back(static_cast<ZELCHAR>(b));
      ++pos;
      continue;
    }
    uint32_t cp = 0;
    size_t length = Utf8SequenceAt(bytes, pos, &cp);
    if (length > 0) {
      AppendCodePoint(cp, &out);
      pos += length;
    } else {
      out.push_back(Cp1252Char(b));
      ++pos;
    }
  }
  return out;
}

ZELString DecodeUtf16(std::string_view bytes, ByteOrder order) {
  return GetUtf16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), order);
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

}  // namespace

ZELString DecodeProfileText(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return FromUtf8AsWindows(bytes.substr(3));
  if (StartsWith(bytes, "\xFF\xFE")) return DecodeUtf16(bytes.substr(2), ByteOrder::kLittleEndian);
  if (StartsWith(bytes, "\xFE\xFF")) return DecodeUtf16(bytes.substr(2), ByteOrder::kBigEndian);
  return DecodeEightBit(bytes);
}

}  // namespace dezodi::platform
