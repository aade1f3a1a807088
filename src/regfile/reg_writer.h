// A key and its subtree written as .reg text, as regedit exports it.
#ifndef DEZODI_REGFILE_REG_WRITER_H_
#define DEZODI_REGFILE_REG_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "platform/registry.h"
#include "regfile/reg_parser.h"

namespace dezodi::regfile {

// One value line (with its continuation lines, CRLF between them and none
// at the end): `"name"=data` or `@=data`.
//
// Strings are written quoted when their bytes are a terminated text with no
// other null character; any other REG_SZ (an embedded null, no terminator,
// an odd length, zero bytes) is written as hex(1) so that it imports byte
// for byte, where regedit would cut it. REG_DWORD of 4 bytes is "dword:";
// one of another size is hex(4), where Wine's regedit writes four bytes of
// which only some are the value's. REG_BINARY is "hex:", every other type
// "hex(type):". Hex lines wrap after 77 columns. In kRegedit4, hex(1),
// hex(2) and hex(7) carry one code page 1252 byte per UTF-16 code unit.
ZELString FormatRegValue(const ZELString& name, platform::ValueType type,
                         const std::vector<uint8_t>& data, RegFormat format);

// The text of a file holding `key_text` ("HKEY_CURRENT_USER\Software\X", or
// a root alone) and its subtree: header, then per key a blank line, "[path]"
// and its values, subkeys after their parent in the registry's order; CRLF
// line ends and one more CRLF at the end. Paths are written as `key_text`
// names them (root name in full and upper case), so a Wow6432Node path
// exported from the store's 32-bit view keeps its Wow6432Node. In
// kRegedit4, characters outside code page 1252 become '?', as they do in
// such files. False with `error` set when the key cannot be opened or read.
bool WriteRegKeyTree(platform::Registry& registry, const ZELString& key_text, RegFormat format,
                     ZELString* text, std::string* error);

}  // namespace dezodi::regfile

#endif  // DEZODI_REGFILE_REG_WRITER_H_
