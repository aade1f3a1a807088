#include "platform/common/profile_decoding.h"

#include <cstdint>

namespace dezodi::platform {
namespace {

constexpr ZELCHAR kReplacement = 0xFFFD;

// Code page 1252 from 0x80 to 0x9F; the rest of the upper half is Latin-1.
// The unassigned bytes map to the C1 control of the same value, as the
// Windows table does.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint8_t Byte(std::string_view bytes, size_t i) { return static_cast<uint8_t>(bytes[i]); }

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

void AppendCodePoint(uint32_t cp, ZELString* out) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out->push_back(static_cast<ZELCHAR>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<ZELCHAR>(0xDC00 + (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<ZELCHAR>(cp));
  }
}

// Continuation bytes a lead byte announces; 0 for a byte that cannot start
// a sequence (continuation bytes, C0, C1, F5-FF).
size_t AnnouncedLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// One character of a UTF-8 file with a byte order mark, from bytes[*pos]
// (a byte >= 0x80). Moves *pos past what it consumed. The checks run byte
// by byte, and a failure consumes exactly the bytes accepted so far, which
// is how many U+FFFD the Windows API produces for a malformed sequence.
void DecodeMarkedUtf8Char(std::string_view bytes, size_t* pos, ZELString* out) {
  uint8_t lead = Byte(bytes, *pos);
  size_t more = AnnouncedLength(lead);
  ++*pos;
  if (more == 0) {
    out->push_back(kReplacement);
    return;
  }
  if (bytes.size() - *pos < more) {  // cut off by the end of the data
    *pos = bytes.size();
    out->push_back(kReplacement);
    return;
  }
  uint32_t cp = lead & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
  for (size_t step = more; step > 0; --step) {
    uint8_t b = Byte(bytes, *pos);
    if (!IsContinuation(b)) break;
    uint32_t next = (cp << 6) | (b & 0x3F);
    // With two bytes still to come the value must stay below U+110000;
    // the byte that would exceed it is left for the next character.
    if (step == 2 && next >= (0x110000 >> 6)) break;
    cp = next;
    ++*pos;
    if (step == 3 && cp < 0x10) break;                   // overlong 4-byte form
    if (step == 2 && cp < 0x20) break;                   // overlong 3-byte form
    if (step == 2 && cp >= 0x360 && cp <= 0x37F) break;  // surrogate
    if (step == 1) {
      if (cp < 0x80) break;
      AppendCodePoint(cp, out);
      return;
    }
  }
  out->push_back(kReplacement);
}

ZELString DecodeMarkedUtf8(std::string_view bytes) {
  ZELString out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    uint8_t b = Byte(bytes, pos);
    if (b < 0x80) {
      out.push_back(static_cast<ZELCHAR>(b));
      ++pos;
    } else {
      DecodeMarkedUtf8Char(bytes, &pos, &out);
    }
  }
  return out;
}

// The length of the well-formed UTF-8 sequence at bytes[pos] (a byte >=
// 0x80), with its code point in *cp; 0 when there is none.
size_t WellFormedUtf8(std::string_view bytes, size_t pos, uint32_t* cp) {
  uint8_t lead = Byte(bytes, pos);
  size_t more = AnnouncedLength(lead);
  if (more == 0 || bytes.size() - pos - 1 < more) return 0;
  // The second byte's range excludes overlong forms, surrogates and values
  // above U+10FFFF.
  uint8_t low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  uint8_t second = Byte(bytes, pos + 1);
  if (second < low || second > high) return 0;
  uint32_t value = lead & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
  for (size_t k = 1; k <= more; ++k) {
    uint8_t b = Byte(bytes, pos + k);
    if (!IsContinuation(b)) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  *cp = value;
  return more + 1;
}

ZELString DecodeEightBit(std::string_view bytes) {
  ZELString out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    uint8_t b = Byte(bytes, pos);
    if (b < 0x80) {
      out.push_back(static_cast<ZELCHAR>(b));
      ++pos;
      continue;
    }
    uint32_t cp = 0;
    size_t length = WellFormedUtf8(bytes, pos, &cp);
    if (length > 0) {
      AppendCodePoint(cp, &out);
      pos += length;
    } else {
      out.push_back(static_cast<ZELCHAR>(b < 0xA0 ? kCp1252High[b - 0x80] : b));
      ++pos;
    }
  }
  return out;
}

ZELString DecodeUtf16(std::string_view bytes, bool big_endian) {
  ZELString out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint16_t first = Byte(bytes, i), second = Byte(bytes, i + 1);
    out.push_back(static_cast<ZELCHAR>(big_endian ? (first << 8) | second : (second << 8) | first));
  }
  return out;
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

}  // namespace

ZELString DecodeProfileText(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return DecodeMarkedUtf8(bytes.substr(3));
  if (StartsWith(bytes, "\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
  return DecodeEightBit(bytes);
}

}  // namespace dezodi::platform
