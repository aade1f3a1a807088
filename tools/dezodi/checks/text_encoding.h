// What a data file's bytes are, as far as the readers of both platforms
// care: the listing pass reads 8-bit text, the profile reader of this
// platform and the Windows one agree only on some encodings.
#ifndef DEZODI_TOOLS_DEZODI_CHECKS_TEXT_ENCODING_H_
#define DEZODI_TOOLS_DEZODI_CHECKS_TEXT_ENCODING_H_

#include <string_view>

namespace dezodi::cli {

enum class TextEncoding {
  kEmpty,        // no bytes, or a byte order mark alone
  kAscii,        // every byte below 0x80, no byte order mark
  kUtf8NoMark,   // non-ASCII bytes that are well-formed UTF-8, no mark
  kEightBit,     // non-ASCII bytes that are not UTF-8, no mark
  kUtf16NoMark,  // NUL bytes without a mark: UTF-16 that no reader detects
  kUtf8Mark,     // EF BB BF
  kUtf16LeMark,  // FF FE
  kUtf16BeMark,  // FE FF
};

TextEncoding DetectTextEncoding(std::string_view bytes);

// "UTF-8 without a byte order mark", ... for messages.
const char* TextEncodingName(TextEncoding encoding);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CHECKS_TEXT_ENCODING_H_
