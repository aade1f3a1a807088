/*
 * Turns the lines of a .reg file into a list of registry operations, warnings and at most one
 * error. The header line fixes the format; then one index walks the other lines and hands the line
 * it stands on to a handler chosen by its first character that is not blank. Key lines set a flag
 * that value lines depend on, and hex values move the shared index over their continuation lines.
 * Problems go through two reporters whose result tells the loop whether to go on.
 */
#include "regfile/reg_parser.h"

#include <utility>

#include "platform/coding.h"
#include "platform/text.h"
#include "regfile/reg_encoding.h"
#include "regfile/reg_path.h"

namespace dezodi::regfile {

using platform::ValueType;

namespace {

bool IsBlank(ZELCHAR c) { return c == ' ' || c == '\t'; }

bool IsHexDigit(ZELCHAR c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Call it on characters that passed IsHexDigit: what is neither a decimal digit nor 'a' to 'f' is
// taken as 'A' to 'F'. 'c' gives 'c' - 'a' + 10 = 12.
uint32_t HexValue(ZELCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

size_t SkipBlanks(const ZELString& line, size_t pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  return pos;
}

// True when only blanks, then the end or a ';' comment, follow `pos`.
bool OnlyCommentFollows(const ZELString& line, size_t pos) {
  pos = SkipBlanks(line, pos);
  return pos == line.size() || line[pos] == ';';
}

bool HasPrefix(const ZELString& line, size_t pos, const char* prefix) {
  for (size_t i = 0; prefix[i] != 0; ++i, ++pos) {
    if (pos >= line.size() || line[pos] != static_cast<ZELCHAR>(prefix[i])) return false;
  }
  return true;
}

std::string Quoted(ZELCHAR c) { return "\\" + ToUtf8(ZELString(1, c)); }

enum class HexOutcome {
  kOk,
  kInvalid,          // bad data on the current line
  kBadContinuation,  // a continued value's next line does not start with a digit
  kEndOfFile,        // the file ends after a continuation mark
};

// State of one parse. A line handler returns true to go on and false to end the loop, which is not
// the same as success: in lenient mode a line that was left out also returns true.
class Parser {
 public:
  Parser(const std::vector<ZELString>& lines, bool lenient) : lines_(lines), lenient_(lenient) {}

  RegParseResult Run() {
    if (!ParseHeader()) return std::move(result_);
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      if (!ParseLine()) break;
    }
    if (!lenient_ && result_.error) result_.operations.clear();
    return std::move(result_);
  }

 private:
  int LineNumber() const { return static_cast<int>(index_ + 1); }

  // A line that is not right. Strict: the import fails here. Lenient: the
  // line is left out. Returns whether parsing goes on.
  bool Malformed(int line, std::string why) {
    if (lenient_) {
      result_.warnings.push_back({line, std::move(why)});
      return true;
    }
    result_.error = RegIssue{line, std::move(why)};
    return false;
  }

  // Ends parsing in both modes; lenient keeps what came before.
  bool Stop(int line, std::string why) {
    result_.error = RegIssue{line, std::move(why)};
    return false;
  }

  bool ParseHeader() {
    if (lines_.empty()) {
      Stop(1, "the file is empty");
      return false;
    }
    const ZELString& first = lines_[0];
    // Leading blanks are dropped, but the rest must match exactly: a trailing blank or another
    // case refuses the file in both modes.
    ZELString header = first.substr(SkipBlanks(first, 0));
    if (header == Widen(kVersion5Header)) {
      result_.format = RegFormat::kVersion5;
    } else if (header == Widen(kRegedit4Header)) {
      result_.format = RegFormat::kRegedit4;
    } else {
      Stop(1, std::string("not a registry file: the first line must be \"") + kVersion5Header +
                  "\" or \"" + kRegedit4Header + "\"");
      return false;
    }
    return true;
  }

  bool ParseLine() {
    const ZELString& line = lines_[index_];
    size_t pos = SkipBlanks(line, 0);
    if (pos == line.size() || line[pos] == ';') return true;
    if (line[pos] == '[') return KeyLine(line, pos);
    if (line[pos] == '@' || line[pos] == '"') return ValueLine(pos);
    return Malformed(LineNumber(), "not a key line, a value line or a comment");
  }

  bool KeyLine(const ZELString& line, size_t pos) {
    const int number = LineNumber();
    size_t start = pos + 1;
    // The '-' counts only directly after '['. In "[ -HKEY_CURRENT_USER\X]" the blank makes it no
    // deletion: lenient mode leaves the line out, strict mode fails on the root name.
    bool deletion = start < line.size() && line[start] == '-';
    if (deletion) ++start;
    if (lenient_) {
      // regedit reads such lines as no key line at all: the key before
      // them stays current.
      if (deletion && (start >= line.size() || (line[start] != 'H' && line[start] != 'h'))) {
        return Malformed(number, "no root name after \"[-\"");
      }
      if (!deletion && start < line.size() && IsBlank(line[start])) {
        return Malformed(number, "a blank after \"[\"");
      }
    }
    // The path runs to the last ']': key names may hold ']' themselves.
    size_t close = line.rfind(static_cast<ZELCHAR>(']'));
    if (close == ZELString::npos || close < start) {
      return Malformed(number, "no closing \"]\"");
    }
    if (!lenient_ && !OnlyCommentFollows(line, close + 1)) {
      return Malformed(number, "text after the closing \"]\"");
    }
    RegKeyPath path;
    RegPathError error = ParseRegKeyPath(line.substr(start, close - start), &path);
    // Deletions are sent off before the error check, since an unknown root ends a lenient import
    // there, while a plain key line loses just the key and its values.
    if (deletion) return DeletionLine(number, error, path);
    if (error != RegPathError::kNone) {
      // Without this, the values that follow would go to the key opened before the bad line.
      has_key_ = false;
      return Malformed(number, std::string(RegPathErrorText(error)) +
                                   "; the values up to the next key line are left out");
    }
    RegOperation op;
    op.kind = RegOperation::Kind::kOpenKey;
    op.line = number;
    op.root = path.root;
    // The store's path is used, not the written one: "[HKEY_LOCAL_MACHINE\Software\Wow6432Node\X]"
    // opens Software\X.
    op.path = path.store_path;
    result_.operations.push_back(std::move(op));
    has_key_ = true;
    return true;
  }

  bool DeletionLine(int number, RegPathError error, const RegKeyPath& path) {
    // Cleared before any check, so values after this line are refused even when the deletion
    // itself was bad.
    has_key_ = false;
    if (error == RegPathError::kUnknownRoot) {
      // regedit gives up on the whole file here.
      if (lenient_) return Stop(number, "deletion under an unknown root; the import stops here");
      return Malformed(number, RegPathErrorText(error));
    }
    if (error != RegPathError::kNone) return Malformed(number, RegPathErrorText(error));
    // A root alone parses without error and leaves an empty path, so it has to be caught here
    // before it becomes an operation.
    if (path.path.empty()) {
      if (lenient_) return Stop(number, "a whole root cannot be deleted; the import stops here");
      return Malformed(number, "a whole root cannot be deleted");
    }
    RegOperation op;
    op.kind = RegOperation::Kind::kDeleteKey;
    op.line = number;
    op.root = path.root;
    op.path = path.store_path;
    result_.operations.push_back(std::move(op));
    return true;
  }

  // Reads a quoted text at line[*pos] == '"' up to its closing quote.
  // Returns an empty string on success, else why it failed.
  std::string ParseQuoted(const ZELString& line, size_t* pos, ZELString* out) {
    // Text read before a failure stays in `out`, and `*pos` moves only on success; callers give up
    // the value when the result is not empty.
    out->clear();
    size_t i = *pos + 1;
    while (i < line.size()) {
      ZELCHAR c = line[i];
      if (c == '"') {
        *pos = i + 1;
        return std::string();
      }
      if (c != '\\') {
        out->push_back(c);
        ++i;
        continue;
      }
      if (i + 1 >= line.size()) break;
      ZELCHAR e = line[i + 1];
      // Both characters are consumed before the switch, so an escaped quote is not taken for the
      // closing one.
      i += 2;
      switch (e) {
        case '\\':
        case '"':
          out->push_back(e);
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case '0':
          return "\\0 cannot stand in a quoted text";
        default:
          if (!lenient_) return "unknown escape sequence " + Quoted(e);
          result_.warnings.push_back(
              {LineNumber(), "unknown escape sequence " + Quoted(e) + " read as its character"});
          out->push_back(e);
      }
    }
    return "no closing quote";
  }

  bool ValueLine(size_t pos) {
    const int number = LineNumber();
    const ZELString& line = lines_[index_];
    RegOperation op;
    op.line = number;
    if (line[pos] == '@') {
      ++pos;
    } else {
      std::string why = ParseQuoted(line, &pos, &op.name);
      if (!why.empty()) return Malformed(number, "value name: " + why);
    }
    pos = SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != '=') {
      return Malformed(number, "no \"=\" after the value name");
    }
    pos = SkipBlanks(line, pos + 1);

    if (pos < line.size() && line[pos] == '-') {
      if (!OnlyCommentFollows(line, pos + 1)) return Malformed(number, "text after \"=-\"");
      op.kind = RegOperation::Kind::kDeleteValue;
    } else if (pos < line.size() && line[pos] == '"') {
      ZELString text;
      std::string why = ParseQuoted(line, &pos, &text);
      if (!why.empty()) return Malformed(number, "string: " + why);
      if (!OnlyCommentFollows(line, pos)) return Malformed(number, "text after the string");
      op.kind = RegOperation::Kind::kSetValue;
      op.type = ValueType::kString;
      // The closing null is not in the file and is added here as two zero bytes: "ab" becomes 61
      // 00 62 00 00 00, and "" becomes 00 00.
      AppendUtf16Le(text, &op.data);
      op.data.push_back(0);
      op.data.push_back(0);
    } else if (HasPrefix(line, pos, "dword:")) {
      uint32_t value = 0;
      if (!ParseDword(line, pos + 6, &value)) {
        return Malformed(number, "\"dword:\" takes 1 to 8 hexadecimal digits");
      }
      op.kind = RegOperation::Kind::kSetValue;
      op.type = ValueType::kDword;
      // Stored low byte first: dword:12345678 gives 78 56 34 12.
      for (int i = 0; i < 4; ++i) op.data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    } else if (HasPrefix(line, pos, "hex")) {
      // Malformed has already run; returning lenient_ repeats its answer: go on when lenient, stop
      // when strict.
      if (!ParseHexValue(pos, &op)) return lenient_;  // reported there
    } else {
      return Malformed(number, "unknown value type");
    }

    // Checked last so that a hex value's continuation lines are consumed first. Checked at the
    // top, lenient mode would read each of them as a line of its own and warn about it.
    if (!has_key_) {
      return Malformed(number, "a value with no key line before it (or after a deletion)");
    }
    result_.operations.push_back(std::move(op));
    return true;
  }

  bool ParseDword(const ZELString& line, size_t pos, uint32_t* value) {
    pos = SkipBlanks(line, pos);
    size_t digits = 0;
    uint32_t v = 0;
    while (pos < line.size() && IsHexDigit(line[pos])) {
      // Eight digits fill the 32 bits exactly, so the shift loses nothing; a ninth fails even when
      // the first ones are zeros.
      if (++digits > 8) return false;
      v = (v << 4) | HexValue(line[pos]);
      ++pos;
    }
    if (digits == 0 || !OnlyCommentFollows(line, pos)) return false;
    *value = v;
    return true;
  }

  // "hex:" or "hex(N):" and its bytes, maybe over several lines. On failure
  // it has reported the problem; false then.
  bool ParseHexValue(size_t pos, RegOperation* op) {
    // ParseHexBytes may move index_, so errors about the value as a whole use this number, and
    // errors about its bytes use LineNumber() afterwards.
    const int first_line = LineNumber();
    const ZELString& line = lines_[index_];
    uint32_t type = static_cast<uint32_t>(ValueType::kBinary);
    pos += 3;
    if (pos < line.size() && line[pos] == '(') {
      ++pos;
      size_t significant = 0;
      bool any = false;
      type = 0;
      while (pos < line.size() && IsHexDigit(line[pos])) {
        any = true;
        // Leading zeros do not count toward the limit of eight: hex(000000002): has one
        // significant digit and type 2.
        if (significant > 0 || line[pos] != '0') ++significant;
        type = (type << 4) | HexValue(line[pos]);
        ++pos;
      }
      if (!any || significant > 8 || !HasPrefix(line, pos, "):")) {
        Malformed(first_line, "bad \"hex(type):\"");
        return false;
      }
      pos += 2;
    } else if (pos < line.size() && line[pos] == ':') {
      ++pos;
    } else {
      Malformed(first_line, "unknown value type");
      return false;
    }

    std::vector<uint8_t> bytes;
    switch (ParseHexBytes(pos, &bytes)) {
      case HexOutcome::kOk:
        break;
      case HexOutcome::kInvalid:
        Malformed(LineNumber(), "bad hexadecimal bytes");
        return false;
      case HexOutcome::kBadContinuation:
        // regedit drops the value and this line with it.
        Malformed(LineNumber(),
                  "a continued value goes on with a line that does not start with "
                  "a hexadecimal digit; the value is left out");
        // index_ stands on that next line, so Run steps past it even if it is a key line; has_key_
        // stays as it was.
        return false;
      case HexOutcome::kEndOfFile:
        if (!lenient_) {
          Malformed(first_line, "the file ends inside this continued value");
          return false;
        }
        // regedit keeps the bytes read so far.
        break;
    }
    op->kind = RegOperation::Kind::kSetValue;
    op->type = static_cast<ValueType>(type);
    op->data = StringTypeData(type, std::move(bytes));
    return true;
  }

  // The byte list from line[pos] on, following continuation lines;
  // index_ ends on the last line read.
  HexOutcome ParseHexBytes(size_t pos, std::vector<uint8_t>* bytes) {
    // True when a comma or the end must come next, false when a byte, a continuation mark or the
    // end may. So "01," and an empty list are complete, "01 02" and "01,,02" are invalid, and a
    // continuation mark needs a comma before it if a byte precedes it.
    bool after_byte = false;
    while (true) {
      const ZELString& line = lines_[index_];
      if (after_byte) {
        if (pos < line.size() && line[pos] == ',') {
          ++pos;
          after_byte = false;
          continue;
        }
        return OnlyCommentFollows(line, pos) ? HexOutcome::kOk : HexOutcome::kInvalid;
      }
      pos = SkipBlanks(line, pos);
      if (pos == line.size() || line[pos] == ';') return HexOutcome::kOk;
      if (line[pos] == '\\') {
        if (!OnlyCommentFollows(line, pos + 1)) return HexOutcome::kInvalid;
        // Blank lines and comments may stand between the pieces.
        do {
          if (++index_ >= lines_.size()) {
            // Steps back to the last line, so LineNumber() stays in range and Run's increment ends
            // its loop.
            index_ = lines_.size() - 1;
            return HexOutcome::kEndOfFile;
          }
          pos = SkipBlanks(lines_[index_], 0);
        } while (pos == lines_[index_].size() || lines_[index_][pos] == ';');
        if (!IsHexDigit(lines_[index_][pos])) return HexOutcome::kBadContinuation;
        continue;
      }
      if (!IsHexDigit(line[pos])) return HexOutcome::kInvalid;
      uint32_t value = 0;
      while (pos < line.size() && IsHexDigit(line[pos])) {
        value = (value << 4) | HexValue(line[pos]);
        // Tested after each digit, so the value cannot overflow: "100" fails at 0x100, while
        // "0001" passes as 1.
        if (value > 0xFF) return HexOutcome::kInvalid;
        ++pos;
      }
      bytes->push_back(static_cast<uint8_t>(value));
      after_byte = true;
    }
  }

  // hex(1), hex(2) and hex(7) hold text; see the header for the rules.
  std::vector<uint8_t> StringTypeData(uint32_t type, std::vector<uint8_t> bytes) {
    bool text_type = type == static_cast<uint32_t>(ValueType::kString) ||
                     type == static_cast<uint32_t>(ValueType::kExpandString) ||
                     type == static_cast<uint32_t>(ValueType::kMultiString);
    // Empty data stays empty, with no terminator added; this also makes back() and bytes[n - 2]
    // below valid.
    if (!text_type || bytes.empty()) return bytes;
    if (result_.format == RegFormat::kRegedit4) {
      // The null is added while the text is still one byte per character, so the conversion widens
      // it too: 61 becomes 61 00, then 61 00 00 00.
      if (bytes.back() != 0) bytes.push_back(0);
      std::vector<uint8_t> wide;
      AppendUtf16Le(FromCp1252(std::string(bytes.begin(), bytes.end())), &wide);
      return wide;
    }
    if (!lenient_) return bytes;
    // The odd byte is filled up before the end is examined: 61 00 62 becomes 61 00 62 00 and then
    // gets 00 00, while 61 00 00 becomes 61 00 00 00 and is already terminated.
    if (bytes.size() % 2 != 0) bytes.push_back(0);
    size_t n = bytes.size();
    if (bytes[n - 2] != 0 || bytes[n - 1] != 0) {
      bytes.push_back(0);
      bytes.push_back(0);
    }
    return bytes;
  }

  // A reference, so the caller's lines must outlive the Parser.
  const std::vector<ZELString>& lines_;
  const bool lenient_;
  size_t index_ = 0;
  // True from an accepted key line until a deletion or a path error clears it.
  bool has_key_ = false;
  RegParseResult result_;
};

}  // namespace

RegParseResult ParseRegLines(const std::vector<ZELString>& lines, bool lenient) {
  return Parser(lines, lenient).Run();
}

}  // namespace dezodi::regfile
