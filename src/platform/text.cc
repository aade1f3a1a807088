#include "platform/text.h"

namespace dezodi {

ZELString Widen(std::string_view ascii) {
  ZELString out;
  out.reserve(ascii.size());
  for (char c : ascii) out.push_back(static_cast<ZELCHAR>(static_cast<unsigned char>(c)));
  return out;
}

ZELString FormatInt(int32_t value) {
  // Work in 64 bits so INT32_MIN negates without overflow.
  int64_t v = value;
  bool negative = v < 0;
  if (negative) v = -v;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + v % 10));
    v /= 10;
  } while (v != 0);
  if (negative) digits.insert(digits.begin(), '-');
  return Widen(digits);
}

namespace {

template <typename Char>
int32_t LeadingNumberOf(std::basic_string_view<Char> text) {
  auto is_blank = [](Char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Magnitude limit: 2^31 - 1, or 2^31 for a negative number.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) magnitude = limit;  // saturate; keeps the product in range
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

int32_t LeadingNumber(std::string_view text) { return LeadingNumberOf(text); }

int32_t LeadingNumber(std::basic_string_view<ZELCHAR> text) { return LeadingNumberOf(text); }

std::string ToUtf8(const ZELString& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = static_cast<uint16_t>(text[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
      uint32_t low = static_cast<uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

constexpr ZELCHAR kReplacement = 0xFFFD;

// Code page 1252 from 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint8_t Byte(std::string_view bytes, size_t i) { return static_cast<uint8_t>(bytes[i]); }

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Continuation bytes a lead byte announces; 0 for a byte that cannot start
// a sequence (ASCII, continuation bytes, C0, C1, F5-FF).
size_t AnnouncedLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

uint32_t LeadBits(uint8_t lead, size_t more) {
  return lead & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
}

// One character from bytes[*pos] (a byte >= 0x80) by the Windows API's
// rules. Moves *pos past what it consumed. The checks run byte by byte, and
// a failure consumes exactly the bytes accepted so far, which is how many
// U+FFFD the API produces for a malformed sequence.
void AppendAsWindows(std::string_view bytes, size_t* pos, ZELString* out) {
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
  uint32_t cp = LeadBits(lead, more);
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

}  // namespace

size_t Utf8SequenceAt(std::string_view bytes, size_t pos, uint32_t* code_point) {
  if (pos >= bytes.size()) return 0;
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
  uint32_t value = LeadBits(lead, more);
  for (size_t k = 1; k <= more; ++k) {
    uint8_t b = Byte(bytes, pos + k);
    if (!IsContinuation(b)) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  *code_point = value;
  return more + 1;
}

void AppendCodePoint(uint32_t cp, ZELString* out) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out->push_back(static_cast<ZELCHAR>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<ZELCHAR>(0xDC00 + (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<ZELCHAR>(cp));
  }
}

ZELString FromUtf8(std::string_view in) {
  ZELString out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    uint8_t b = Byte(in, i);
    uint32_t cp = 0;
    size_t length = b < 0x80 ? 0 : Utf8SequenceAt(in, i, &cp);
    if (b < 0x80) {
      out.push_back(static_cast<ZELCHAR>(b));
      ++i;
    } else if (length == 0) {
      out.push_back(kReplacement);
      ++i;
    } else {
      AppendCodePoint(cp, &out);
      i += length;
    }
  }
  return out;
}

bool FromUtf8Strictly(std::string_view in, ZELString* out) {
  out->clear();
  size_t i = 0;
  while (i < in.size()) {
    uint8_t b = Byte(in, i);
    if (b < 0x80) {
      out->push_back(static_cast<ZELCHAR>(b));
      ++i;
      continue;
    }
    uint32_t cp = 0;
    size_t length = Utf8SequenceAt(in, i, &cp);
    if (length == 0) return false;
    AppendCodePoint(cp, out);
    i += length;
  }
  return true;
}

ZELString FromUtf8AsWindows(std::string_view in) {
  ZELString out;
  out.reserve(in.size());
  size_t pos = 0;
  while (pos < in.size()) {
    uint8_t b = Byte(in, pos);
    if (b < 0x80) {
      out.push_back(static_cast<ZELCHAR>(b));
      ++pos;
    } else {
      AppendAsWindows(in, &pos, &out);
    }
  }
  return out;
}

ZELCHAR Cp1252Char(uint8_t byte) {
  return static_cast<ZELCHAR>(byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte);
}

ZELString FromCp1252(std::string_view bytes) {
  ZELString out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(Cp1252Char(static_cast<uint8_t>(c)));
  return out;
}

std::string ToCp1252(const ZELString& text) {
  std::string out;
  out.reserve(text.size());
  for (ZELCHAR ch : text) {
    uint16_t c = static_cast<uint16_t>(ch);
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i) {
      if (kCp1252High[i] == c) mapped = static_cast<char>(0x80 + i);
    }
    out.push_back(mapped);
  }
  return out;
}

ZELString FromBuffer(const ZELCHAR* buffer, size_t chars) {
  size_t n = 0;
  while (n < chars && buffer[n] != 0) ++n;
  return ZELString(buffer, n);
}

}  // namespace dezodi
