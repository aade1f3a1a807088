/*
 * Turns the raw bytes of a .reg file into decoded lines. DecodeRegFile chooses the encoding from
 * the first bytes and, where no mark is found, from the first line, then fills one result through
 * the matching decoder. UTF-16 is decoded before it is split; the byte encodings are split first
 * and decoded line by line.
 */
#include "regfile/reg_encoding.h"

#include <cstdint>

#include "platform/coding.h"
#include "platform/text.h"

namespace dezodi::regfile {
namespace {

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
      // CRLF is one line end: "a\r\n\r\nb" gives "a", "" and "b", so line numbers match an
      // editor's.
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
  // Without a line end `end` is npos, and substr takes the whole input as the first line.
  size_t end = bytes.find_first_of("\r\n");
  std::string_view line = bytes.substr(0, end);
  size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

void DecodeUtf16(std::string_view bytes, bool lenient, RegDecodeResult* result) {
  ZELString text = GetUtf16Le(bytes);
  result->encoding = RegEncoding::kUtf16Le;
  result->lines = SplitLines(text);
  // An odd count leaves half a character over. The error names the last line split off, and the
  // lines stay in the result; a lenient decode accepts them.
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
    // UTF-8 has no CR or LF byte inside a longer character, so splitting first cuts none apart.
    // Index i is line i + 1, and a bad line discards those decoded before it.
    if (!FromUtf8Strictly(raw[i], &line)) {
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
  // Only leading blanks are forgiven: a space after the header makes the comparison fail, and the
  // file is read as code page 1252.
  if (!lenient && FirstLineTrimmed(bytes) == kVersion5Header) {
    DecodeUtf8Lines(bytes, &result);
    return result;
  }
  result.encoding = RegEncoding::kAnsi;
  for (const auto& line : SplitLines(std::string(bytes))) result.lines.push_back(FromCp1252(line));
  result.ok = true;
  return result;
}

}  // namespace dezodi::regfile
