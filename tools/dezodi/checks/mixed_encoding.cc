/*
 * Finds UTF-8 sequences inside a file that as a whole is 8-bit text, by walking its raw bytes
 * rather than the decoded text. Each affected line gets one warning that shows the first sequence
 * as both builds would display it.
 */
#include "checks/mixed_encoding.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "checks/text_encoding.h"
#include "core/core.h"

namespace dezodi::cli {

void CheckUtf8InEightBitFile(const CheckedFile& file, Findings& findings) {
  // A file that is valid UTF-8 throughout has another encoding value and is reported by
  // CheckEncoding.
  if (file.index().encoding() != TextEncoding::kEightBit) return;
  std::ifstream in(std::filesystem::u8path(file.path()), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int line = 1;
  bool reported = false;  // on this line
  for (size_t pos = 0; pos < bytes.size();) {
    if (bytes[pos] == '\n') {
      ++line;
      reported = false;
      ++pos;
      continue;
    }
    const size_t length = Utf8SequenceLength(bytes, pos);
    // No sequence starts here, so step a single byte; a longer step could jump over a newline or
    // the start of a real sequence.
    if (!length) {
      ++pos;
      continue;
    }
    if (!reported) {
      const std::string sequence = bytes.substr(pos, length);
      const std::string as_utf8 = "\"" + sequence + "\"";
      // The bytes C3 BC, for instance, are one character as UTF-8 but two in code page 1252.
      const std::string as_1252 = "\"" + Cp1252ToUtf8(sequence) + "\"";
#ifdef _WIN32
      const std::string shown = "this build shows " + as_1252 +
                                " (the ANSI code page, 1252 in Western Europe), the POSIX build " +
                                as_utf8;
#else
      const std::string shown =
          "this build shows " + as_utf8 + ", the Windows build " + as_1252 + " (code page 1252)";
#endif
      findings.Warning(file.name(), line,
                       "holds UTF-8 inside 8-bit text: " + shown +
                           "; write it in code page 1252 like the rest of the file, or save the "
                           "file as UTF-16LE with a byte order mark");
      // Holds until the next newline, so later sequences on the line are skipped silently.
      reported = true;
    }
    pos += length;
  }
}

}  // namespace dezodi::cli
