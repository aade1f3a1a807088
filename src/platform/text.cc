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

ZELString FromUtf8(std::string_view in) {
  ZELString out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    uint32_t cp;
    size_t extra;
    uint32_t min;
    if (c < 0x80) {
      cp = c; extra = 0; min = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F; extra = 1; min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F; extra = 2; min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07; extra = 3; min = 0x10000;
    } else {
      out.push_back(static_cast<ZELCHAR>(0xFFFD));
      ++i;
      continue;
    }
    bool ok = i + extra < in.size() || extra == 0;
    for (size_t k = 1; ok && k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(static_cast<ZELCHAR>(0xFFFD));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<ZELCHAR>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<ZELCHAR>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<ZELCHAR>(cp));
    }
    i += extra + 1;
  }
  return out;
}

ZELString FromBuffer(const ZELCHAR* buffer, size_t chars) {
  size_t n = 0;
  while (n < chars && buffer[n] != 0) ++n;
  return ZELString(buffer, n);
}

}  // namespace dezodi
