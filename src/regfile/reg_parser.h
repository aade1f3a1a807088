// The lines of a .reg file turned into registry operations. Pure: nothing is
// read or written here, so a whole file is checked before any of it is
// applied.
#ifndef DEZODI_REGFILE_REG_PARSER_H_
#define DEZODI_REGFILE_REG_PARSER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "platform/registry.h"
#include "regfile/reg_encoding.h"

namespace dezodi::regfile {

enum class RegFormat {
  kVersion5,  // "Windows Registry Editor Version 5.00": hex(1), hex(2), hex(7) carry UTF-16LE
  kRegedit4,  // "REGEDIT4": hex(1), hex(2), hex(7) carry code page 1252 characters
};

struct RegIssue {
  int line = 0;  // 1-based; 0 when no line is concerned
  std::string text;
};

struct RegOperation {
  enum class Kind {
    kOpenKey,      // create or open `path`; later values go there
    kDeleteKey,    // delete `path` with its subtree; a missing key is no error
    kSetValue,     // `name`, `type`, `data` in the current key
    kDeleteValue,  // `name` of the current key; a missing value is no error
  };
  Kind kind = Kind::kOpenKey;
  int line = 0;
  platform::RegistryRoot root = platform::RegistryRoot::kCurrentUser;
  ZELString path;  // as the store holds it (RegKeyPath::store_path)
  ZELString name;  // "" is the default value
  platform::ValueType type = platform::ValueType::kNone;
  std::vector<uint8_t> data;
};

struct RegParseResult {
  RegFormat format = RegFormat::kVersion5;
  // Strict: all of the file, or nothing when `error` is set. Lenient: what
  // regedit would do, in file order, up to the line that stopped it.
  std::vector<RegOperation> operations;
  // Lenient only: lines left out, as regedit leaves them out.
  std::vector<RegIssue> warnings;
  // Strict: the first malformed line. Lenient: the reason the import
  // stopped (a refused header, the deletion of a root).
  std::optional<RegIssue> error;
};

// Strict (`lenient` false): any line that is not a key line, a value line,
// a comment or blank, any value type, escape, number or root that is not
// exactly right, a value line with no key before it, and a file that ends
// inside a continued value are errors; hex(1), hex(2) and hex(7) data of a
// version 5 file are kept byte for byte.
// Lenient: the rules regedit reads by: bad lines are skipped, "[-ROOT]" and
// deletions under an unknown root stop the import, and hex(1), hex(2),
// hex(7) data of a version 5 file get a terminating null character when
// their last character is not one.
// Both: "REGEDIT4" files carry hex(1), hex(2), hex(7) data as code page 1252
// characters, converted to UTF-16 with a terminator added when missing.
RegParseResult ParseRegLines(const std::vector<ZELString>& lines, bool lenient);

}  // namespace dezodi::regfile

#endif  // DEZODI_REGFILE_REG_PARSER_H_
