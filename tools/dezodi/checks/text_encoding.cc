/*
 * Classifies a file's bytes by elimination: a byte order mark decides at once, then the share of
 * NUL bytes, then whether all bytes are ASCII, then whether they form valid UTF-8, and whatever is
 * left is 8-bit text. The order matters, since each later test takes for granted that the earlier
 * ones have failed.
 */
#include "checks/text_encoding.h"

#include <cstdint>

namespace dezodi::cli {
namespace {

// substr shortens itself to what is there, so input shorter than the mark compares unequal.
bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

// Well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool IsUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    uint8_t lead = static_cast<uint8_t>(bytes[i++]);
    if (lead < 0x80) continue;
    size_t more = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      // The narrowed ranges hold for the first byte after the lead only. E0 80 80 would be an
      // overlong form and ED A0 80 the surrogate U+D800; both fail here.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    for (size_t k = 0; k < more; ++k, ++i) {
      if (i >= bytes.size()) return false;
      uint8_t b = static_cast<uint8_t>(bytes[i]);
      if (b < (k == 0 ? low : 0x80) || b > (k == 0 ? high : 0xBF)) return false;
    }
  }
  return true;
}

}  // namespace

TextEncoding DetectTextEncoding(std::string_view bytes) {
  struct Mark {
    std::string_view bytes;
    TextEncoding encoding;
  };
  static constexpr Mark kMarks[] = {{"\xEF\xBB\xBF", TextEncoding::kUtf8Mark},
                                    {"\xFF\xFE", TextEncoding::kUtf16LeMark},
                                    {"\xFE\xFF", TextEncoding::kUtf16BeMark}};
  for (const Mark& mark : kMarks) {
    if (StartsWith(bytes, mark.bytes)) {
      // A file that holds nothing but its mark counts as empty.
      return bytes.size() == mark.bytes.size() ? TextEncoding::kEmpty : mark.encoding;
    }
  }
  if (bytes.empty()) return TextEncoding::kEmpty;
  // One NUL in four bytes is enough for UTF-16: "abcd" takes 8 bytes with 4 NULs, and 16 >= 8. A
  // single NUL in 100 bytes gives 4 and is passed over.
  size_t nuls = 0;
  bool ascii = true;
  for (char c : bytes) {
    nuls += c == 0;
    ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  }
  // Text in UTF-16 has a NUL in every other byte where it is ASCII; a stray
  // NUL in 8-bit text is something else.
  if (nuls * 4 >= bytes.size()) return TextEncoding::kUtf16NoMark;
  // Has to come after the NUL test, because ASCII text in UTF-16 without a mark also consists of
  // bytes below 0x80.
  if (ascii) return TextEncoding::kAscii;
  return IsUtf8(bytes) ? TextEncoding::kUtf8NoMark : TextEncoding::kEightBit;
}

// The names are worded to follow "is " in a message, as CheckFunctionDefinitions uses them.
const char* TextEncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kEmpty:
      return "empty";
    case TextEncoding::kAscii:
      return "ASCII";
    case TextEncoding::kUtf8NoMark:
      return "UTF-8 without a byte order mark";
    case TextEncoding::kEightBit:
      return "8-bit text that is not UTF-8";
    case TextEncoding::kUtf16NoMark:
      return "UTF-16 without a byte order mark";
    case TextEncoding::kUtf8Mark:
      return "UTF-8 with a byte order mark (EF BB BF)";
    case TextEncoding::kUtf16LeMark:
      return "UTF-16LE with a byte order mark (FF FE)";
    case TextEncoding::kUtf16BeMark:
      return "UTF-16BE with a byte order mark (FE FF)";
  }
  return "unknown";
}

}  // namespace dezodi::cli
