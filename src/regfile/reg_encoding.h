// Text encodings of .reg files: UTF-16LE with a byte order mark (what
// regedit writes for "Windows Registry Editor Version 5.00"), UTF-8, and the
// ANSI code page 1252 of "REGEDIT4" files.
#ifndef DEZODI_REGFILE_REG_ENCODING_H_
#define DEZODI_REGFILE_REG_ENCODING_H_

#include <string>
#include <string_view>
#include <vector>

#include "dezodi/dezodi.h"

namespace dezodi::regfile {

// The first lines of the two file formats.
inline constexpr char kVersion5Header[] = "Windows Registry Editor Version 5.00";
inline constexpr char kRegedit4Header[] = "REGEDIT4";

enum class RegEncoding { kUtf16Le, kUtf8, kAnsi };

struct RegDecodeResult {
  bool ok = false;
  RegEncoding encoding = RegEncoding::kAnsi;
  std::vector<ZELString> lines;  // without line ends; lines[0] is line 1
  int error_line = 0;            // when !ok
  std::string error;             // when !ok
};

// Splits a file into lines (CRLF, LF or CR end a line) and decodes them.
// FF FE: UTF-16LE. EF BB BF: UTF-8, or refused when `lenient` (regedit reads
// no UTF-8 with a byte order mark). FE FF: refused. Otherwise a first line of
// "Windows Registry Editor Version 5.00" selects UTF-8 (code page 1252 when
// `lenient`, as regedit reads it) and any other first line code page 1252.
RegDecodeResult DecodeRegFile(std::string_view bytes, bool lenient);

}  // namespace dezodi::regfile

#endif  // DEZODI_REGFILE_REG_ENCODING_H_
