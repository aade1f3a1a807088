/*
 * Exports a key and its subtree as .reg text in the form ParseRegLines reads. WriteRegKeyTree
 * keeps a stack of keys to visit; for each it writes the key line, then the values through
 * FormatRegValue, then stacks the subkeys. FormatRegValue picks the quoted, dword or hex form from
 * the type and the bytes. The text reaches the caller at the very end, so a failure part-way sets
 * just the error.
 */
#include "regfile/reg_writer.h"

#include <memory>
#include <utility>

#include "platform/coding.h"
#include "platform/common/win_error_text.h"
#include "platform/text.h"
#include "regfile/reg_encoding.h"
#include "regfile/reg_path.h"

namespace dezodi::regfile {

using platform::DescribeWinError;
using platform::EnumKeyName;
using platform::KeyAccess;
using platform::Registry;
using platform::RegistryKey;
using platform::ValueType;
using platform::WinError;

namespace {

// regedit wraps a hex line once it reaches this many columns.
constexpr size_t kWrapColumn = 77;

const ZELString kCrLf = Widen("\r\n");

// Writes the escapes that ParseQuoted undoes: C:\a becomes C:\\a. A raw line break would split the
// value line.
void AppendEscaped(const ZELString& text, ZELString* out) {
  for (ZELCHAR c : text) {
    switch (c) {
      case '\\':
        *out += Widen("\\\\");
        break;
      case '"':
        *out += Widen("\\\"");
        break;
      case '\r':
        *out += Widen("\\r");
        break;
      case '\n':
        *out += Widen("\\n");
        break;
      default:
        out->push_back(c);
    }
  }
}

ZELString CodeUnits(const std::vector<uint8_t>& data) {
  return GetUtf16(data.data(), data.size(), ByteOrder::kLittleEndian);
}

// A terminated text with no other null character.
bool IsCleanString(const std::vector<uint8_t>& data) {
  // Zero bytes hold no terminator and an odd count is not a whole number of code units, so both go
  // out as hex. 00 00 passes and is written as an empty string.
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  ZELString units = CodeUnits(data);
  for (size_t i = 0; i + 1 < units.size(); ++i) {
    if (units[i] == 0) return false;
  }
  return units.back() == 0;
}

std::string HexType(uint32_t type) {
  const char* digits = "0123456789abcdef";
  std::string out;
  // A do loop, so that type 0 still gives "0". Digits come lowest first and are put in front: 0x2a
  // gives "a", then "2a".
  do {
    out.insert(out.begin(), digits[type & 0xF]);
    type >>= 4;
  } while (type != 0);
  return out;
}

void AppendHexBytes(const std::vector<uint8_t>& data, size_t line_start, ZELString* out) {
  const char* digits = "0123456789abcdef";
  for (size_t i = 0; i < data.size(); ++i) {
    out->push_back(digits[data[i] >> 4]);
    out->push_back(digits[data[i] & 0xF]);
    // Leaves before the comma, so no comma or continuation mark follows the last byte.
    if (i + 1 == data.size()) break;
    out->push_back(',');
    // Measured after the comma, which the parser needs before a continuation mark. After "a"=hex:
    // (8 columns) the line breaks behind 23 bytes, at 8 + 3 * 23 = 77.
    if (out->size() - line_start >= kWrapColumn) {
      *out += Widen("\\\r\n  ");
      // The two blanks of indent count as columns, so a full continuation line holds 25 bytes: 2 +
      // 3 * 25 = 77.
      line_start = out->size() - 2;
    }
  }
}

bool IsTextType(ValueType type) {
  return type == ValueType::kString || type == ValueType::kExpandString ||
         type == ValueType::kMultiString;
}

// The two paths grow side by side and differ when the file names a Wow6432Node that the store path
// leaves out.
struct PendingKey {
  ZELString written_path;  // as the file names it
  ZELString store_path;    // as the store holds it
};

}  // namespace

ZELString FormatRegValue(const ZELString& name, ValueType type, const std::vector<uint8_t>& data,
                         RegFormat format) {
  ZELString line;
  if (name.empty()) {
    line.push_back('@');
  } else {
    line.push_back('"');
    AppendEscaped(name, &line);
    line.push_back('"');
  }
  line.push_back('=');

  if (type == ValueType::kString && IsCleanString(data)) {
    ZELString units = CodeUnits(data);
    // The terminator is left out; the parser adds it back.
    units.pop_back();
    line.push_back('"');
    AppendEscaped(units, &line);
    line.push_back('"');
    return line;
  }
  if (type == ValueType::kDword && data.size() == 4) {
    uint32_t v = GetFixed32(data.data());
    std::string hex = HexType(v);
    line += Widen("dword:" + std::string(8 - hex.size(), '0') + hex);
    return line;
  }
  // `line` was started in this call, so the name and the type prefix count toward the wrap.
  size_t line_start = 0;
  if (type == ValueType::kBinary) {
    line += Widen("hex:");
  } else {
    line += Widen("hex(" + HexType(static_cast<uint32_t>(type)) + "):");
  }
  if (format == RegFormat::kRegedit4 && IsTextType(type)) {
    ZELString units = CodeUnits(data);
    std::string ansi = ToCp1252(units);
    AppendHexBytes(std::vector<uint8_t>(ansi.begin(), ansi.end()), line_start, &line);
  } else {
    AppendHexBytes(data, line_start, &line);
  }
  return line;
}

bool WriteRegKeyTree(Registry& registry, const ZELString& key_text, RegFormat format,
                     ZELString* text, std::string* error) {
  RegKeyPath top;
  RegPathError path_error = ParseRegKeyPath(key_text, &top);
  if (path_error != RegPathError::kNone) {
    *error = ToUtf8(key_text) + ": " + RegPathErrorText(path_error);
    return false;
  }
  ZELString out = Widen(format == RegFormat::kVersion5 ? kVersion5Header : kRegedit4Header);
  out += kCrLf;

  // Depth first without recursion: a deep tree must not exhaust the stack.
  std::vector<PendingKey> pending{{RegFullPath(top.root, top.path), top.store_path}};
  while (!pending.empty()) {
    // Moved out first, since pop_back destroys the element.
    PendingKey current = std::move(pending.back());
    pending.pop_back();
    std::unique_ptr<RegistryKey> key;
    WinError rc = registry.OpenKey(top.root, current.store_path, KeyAccess::kRead, &key);
    if (rc != WinError::kSuccess) {
      *error = "cannot open " + ToUtf8(current.written_path) + ": " + DescribeWinError(rc);
      return false;
    }
    out += kCrLf;
    out.push_back('[');
    out += current.written_path;
    out.push_back(']');
    out += kCrLf;

    // Values have to be written before any subkey's line, because the parser gives them to the
    // last key line above them.
    for (uint32_t index = 0;; ++index) {
      ZELString name;
      ValueType type = ValueType::kNone;
      std::vector<uint8_t> data;
      rc = registry.EnumValue(*key, index, &name, &type, &data);
      if (rc == WinError::kNoMoreItems) break;
      if (rc != WinError::kSuccess) {
        *error = "cannot read the values of " + ToUtf8(current.written_path) + ": " +
                 DescribeWinError(rc);
        return false;
      }
      out += FormatRegValue(name, type, data, format);
      out += kCrLf;
    }

    std::vector<ZELString> children;
    for (uint32_t index = 0;; ++index) {
      ZELString name;
      rc = EnumKeyName(registry, *key, index, kNameRoom, &name);
      if (rc == WinError::kNoMoreItems) break;
      if (rc != WinError::kSuccess) {
        *error = "cannot list the subkeys of " + ToUtf8(current.written_path) + ": " +
                 DescribeWinError(rc);
        return false;
      }
      children.push_back(std::move(name));
    }
    // Pushed last to first, so the first subkey is popped next and its subtree is finished before
    // its sibling: A, A's subkeys, then B.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      ZELString sep(1, '\\');
      // A root has an empty store path; a separator after it would make the child's path start
      // with a backslash.
      pending.push_back({current.written_path + sep + *it,
                         current.store_path.empty() ? *it : current.store_path + sep + *it});
    }
  }
  out += kCrLf;
  if (format == RegFormat::kRegedit4) out = FromCp1252(ToCp1252(out));
  *text = std::move(out);
  return true;
}

}  // namespace dezodi::regfile
