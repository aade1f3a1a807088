#include "regfile/reg_encoding.h"

#include <cstdint>

namespace dezodi::regfile {
namespace {

// Code points of bytes 0x80-0x9F in code page 1252.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char kVersion5Header[] = "Windows Registry Editor Version 5.00";

// Splits at CRLF, LF or CR; a last line without an end still counts.
template <typename Char>
std::vector<std::basic_string<Char>> SplitLines(const std::basic_string<Char>& text) {
  std::vector<std::basic_string<Char>> lines;
  std::basic_string<Char> current;
  bool pending = false;  // `current` holds a line not yet ended
  for (size_t i = 0; i < text.size(); ++i) {
    Char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
      pending = true;
    }
  }
  if (pending) lines.push_back(current);
  return lines;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// The first line with leading blanks and tabs removed.
std::string_view FirstLineTrimmed(std::string_view bytes) {
  size_t end = bytes.find_first_of("\r\n");
  std::string_view line = bytes.substr(0, end);
  size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

void DecodeUtf16(std::string_view bytes, bool lenient, RegDecodeResult* result) {
  ZELString text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<ZELCHAR>(static_cast<uint8_t>(bytes[i]) |
                                        (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  result->encoding = RegEncoding::kUtf16Le;
  result->lines = SplitLines(text);
  if (bytes.size() % 2 != 0 && !lenient) {
    result->error_line = static_cast<int>(result->lines.size());
    result->error = "the file ends in the middle of a UTF-16 character";
    return;
  }
  result->ok = true;
}

void DecodeUtf8Lines(std::string_view bytes, RegDecodeResult* result) {
  result->encoding = RegEncoding::kUtf8;
  std::vector<std::string> raw = SplitLines(std::string(bytes));
  for (size_t i = 0; i < raw.size(); ++i) {
    ZELString line;
    if (!DecodeUtf8Strictly(raw[i], &line)) {
      result->lines.clear();
      result->error_line = static_cast<int>(i + 1);
      result->error = "not valid UTF-8 text";
      return;
    }
    result->lines.push_back(std::move(line));
  }
  result->ok = true;
}

}  // namespace

ZELString Cp1252ToUtf16(std::string_view bytes) {
  ZELString out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    out.push_back(static_cast<ZELCHAR>(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b));
  }
  return out;
}

std::string Utf16ToCp1252(const ZELString& text) {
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

bool DecodeUtf8Strictly(std::string_view in, ZELString* out) {
  out->clear();
  size_t i = 0;
  while (i < in.size()) {
    uint8_t c = static_cast<uint8_t>(in[i]);
    uint32_t cp;
    size_t extra;
    uint32_t min;
    if (c < 0x80) {
      cp = c, extra = 0, min = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, extra = 1, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, extra = 2, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, extra = 3, min = 0x10000;
    } else {
      return false;
    }
    if (in.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      uint8_t cc = static_cast<uint8_t>(in[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->push_back(static_cast<ZELCHAR>(0xD800 + (cp >> 10)));
      out->push_back(static_cast<ZELCHAR>(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(static_cast<ZELCHAR>(cp));
    }
    i += extra + 1;
  }
  return true;
}

RegDecodeResult DecodeRegFile(std::string_view bytes, bool lenient) {
  RegDecodeResult result;
  if (StartsWith(bytes, "\xFF\xFE")) {
    DecodeUtf16(bytes.substr(2), lenient, &result);
    return result;
  }
  if (StartsWith(bytes, "\xFE\xFF")) {
    result.error_line = 1;
    result.error = "UTF-16 big-endian files are not supported (save the file as UTF-16LE)";
    return result;
  }
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    if (lenient) {
      result.error_line = 1;
      result.error = "regedit does not read UTF-8 files with a byte order mark";
      return result;
    }
    DecodeUtf8Lines(bytes.substr(3), &result);
    return result;
  }
  if (!lenient && FirstLineTrimmed(bytes) == kVersion5Header) {
    DecodeUtf8Lines(bytes, &result);
    return result;
  }
  result.encoding = RegEncoding::kAnsi;
  for (const auto& line : SplitLines(std::string(bytes)))
    result.lines.push_back(Cp1252ToUtf16(line));
  result.ok = true;
  return result;
}

}  // namespace dezodi::regfile
