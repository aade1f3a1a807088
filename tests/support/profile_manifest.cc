/*
 * Decodes manifest lines into queries, runs a single query against a ProfileQueryTarget, and
 * compares result lines with golden ones. Manifest, result and difference texts go through the
 * same line walker, so blank lines, '#' comments and CR LF endings are treated alike. Query text
 * is decoded by Unescape and text results are encoded by EscapeProfileText, so the comparison
 * works on plain strings. The id ties golden lines, results, skip reasons and differences together
 * and must be spelled the same in each.
 */
#include "support/profile_manifest.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/text.h"

namespace dezodi::testing {
namespace {

// Nonzero, so a unit the target left unwritten is not taken for a terminator.
constexpr ZELCHAR kSentinel = 0xCCCC;
// Units allocated behind the stated buffer size, so that an overrun of up to 16 units lands in
// memory the vector owns and can be reported.
constexpr size_t kGuard = 16;
constexpr long long kMaxBufferChars = 1000000;

// Keeps empty fields, which the field counts rely on: "a\t\tb" gives three parts, and an empty
// line gives one empty part.
std::vector<std::string> SplitTabs(std::string_view line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      parts.emplace_back(line.substr(start));
      return parts;
    }
    parts.emplace_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// Calls on_line for each line of `text` (LF ends a line, a CR before it
// goes) that is neither blank nor a '#' comment, with its 1-based number.
template <typename OnLine>
void ForEachDataLine(std::string_view text, OnLine on_line) {
  size_t pos = 0, number = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // For a last line without LF this is size + 1, which ends the loop.
    pos = end + 1;
    // Counted before the blank and comment test, so messages give the line's position in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (!on_line(line, number)) return;
  }
}

int HexValue(ZELCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescape(const ZELString& in, ZELString* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    ZELCHAR c = in[i];
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (++i >= in.size()) return false;
    ZELCHAR e = in[i];
    if (e == '\\') {
      out->push_back('\\');
    } else if (e == 't') {
      out->push_back('\t');
    } else if (e == 'n') {
      out->push_back('\n');
    } else if (e == 'r') {
      out->push_back('\r');
    } else if (e == 'x' || e == 'u') {
      size_t digits = e == 'x' ? 2 : 4;
      // The last digit sits at i + digits. For \x41 alone, i is 1 and the size 4, so 3 is still
      // inside.
      if (i + digits >= in.size()) return false;
      unsigned value = 0;
      for (size_t k = 1; k <= digits; ++k) {
        int h = HexValue(in[i + k]);
        if (h < 0) return false;
        value = value * 16 + static_cast<unsigned>(h);
      }
      out->push_back(static_cast<ZELCHAR>(value));
      i += digits;
    } else {
      return false;
    }
  }
  return true;
}

// The null marker is looked for before unescaping, so a field written \x3CNULL> yields the literal
// text "<NULL>" and not a null.
bool ParseField(const std::string& raw, bool* is_null, ZELString* text) {
  *is_null = raw == "<NULL>";
  if (*is_null) {
    text->clear();
    return true;
  }
  return Unescape(FromUtf8(raw), text);
}

// The whole field must be consumed: "12a" fails because strtoll stops at the 'a', and an empty
// field is refused up front since strtoll would leave `end` on the terminator.
bool ParseDecimal(const std::string& s, long long* value) {
  if (s.empty()) return false;
  char* end = nullptr;
  *value = std::strtoll(s.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

}  // namespace

// Appends to `queries` without clearing it; after a failure the queries of the earlier lines are
// still there.
bool ParseProfileManifest(std::string_view text, std::vector<ProfileQuery>* queries,
                          std::string* error) {
  bool ok = true;
  ForEachDataLine(text, [&](std::string_view line, size_t number) {
    std::string where = "manifest line " + std::to_string(number) + ": ";
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 7) {
      *error = where + "expected 7 fields, got " + std::to_string(f.size());
      // The assignment records the failure for the final return and its value, false, stops the
      // line walk.
      return ok = false;
    }
    ProfileQuery q;
    q.id = f[0];
    bool file_null = false;
    std::string file_field = f[1];
    if (file_field.compare(0, 4, "raw:") == 0) {
      q.file_kind = ProfileQuery::FileKind::kRaw;
      file_field.erase(0, 4);
    }
    if (!ParseField(file_field, &file_null, &q.file) ||
        !ParseField(f[2], &q.section_null, &q.section) || !ParseField(f[3], &q.key_null, &q.key)) {
      *error = where + "bad escape";
      return ok = false;
    }
    // Set after the raw: prefix is handled, so "raw:<NULL>" ends up as kNull too.
    if (file_null) q.file_kind = ProfileQuery::FileKind::kNull;
    long long number_value = 0;
    if (f[5] == "int") {
      q.kind = ProfileQuery::Kind::kInt;
      if (!ParseDecimal(f[4], &number_value)) {
        *error = where + "int default must be decimal";
        return ok = false;
      }
      // As the harness's (INT) cast: the low 32 bits.
      q.int_default = static_cast<int32_t>(static_cast<uint32_t>(number_value));
    } else if (f[5] == "str") {
      q.kind = ProfileQuery::Kind::kText;
      if (!ParseField(f[4], &q.default_null, &q.default_text)) {
        *error = where + "bad escape";
        return ok = false;
      }
      // The range test runs on the wide type, before the cast to uint32_t could wrap a negative or
      // huge size.
      if (!ParseDecimal(f[6], &number_value) || number_value < 0 ||
          number_value > kMaxBufferChars) {
        *error = where + "bad bufsize";
        return ok = false;
      }
      q.buffer_chars = static_cast<uint32_t>(number_value);
    } else {
      *error = where + "kind must be str or int";
      return ok = false;
    }
    queries->push_back(std::move(q));
    return true;
  });
  return ok;
}

std::string RunProfileQuery(const ProfileQuery& query, ProfileQueryTarget& target,
                            std::string* skip_reason) {
  // These checks come before the target is called, so a skipped query never reaches the reader.
  if (query.section_null || query.key_null) {
    *skip_reason = "a null section or key (enumeration) is not supported";
    return std::string();
  }
  if (query.file_kind == ProfileQuery::FileKind::kNull) {
    *skip_reason = "a null file name (win.ini) is not supported";
    return std::string();
  }
  if (query.kind == ProfileQuery::Kind::kInt) {
    uint32_t result = target.ReadInt(query);
    // The same 32 bits are printed unsigned and signed: a result of 0xFFFFFFFF gives "4294967295"
    // and "-1".
    return query.id + "\tint\t" + std::to_string(result) + "\t" +
           std::to_string(static_cast<int32_t>(result)) + "\t-";
  }
  uint32_t size = query.buffer_chars;
  // The guard also keeps data() usable for size 0, where buffer[0] is already the first guard
  // unit.
  std::vector<ZELCHAR> buffer(size + kGuard, kSentinel);
  uint32_t result = target.ReadText(query, query.default_text, buffer.data(), size);
  // Clamped so that a returned length beyond the buffer does not make the escaping read past it.
  size_t shown = result < size ? result : size;
  std::string flags;
  if (size == 0)
    flags = buffer[0] == kSentinel ? "untouched" : "touched";
  else
    flags = result < size && buffer[result] == 0 ? "nul" : "nonul";
  // With size 0 a write to buffer[0] shows up here as well, giving "touched,overrun".
  for (size_t g = size; g < buffer.size(); ++g) {
    if (buffer[g] != kSentinel) {
      flags += ",overrun";
      break;
    }
  }
  return query.id + "\tstr\t" + std::to_string(result) + "\t" +
         EscapeProfileText(buffer.data(), shown) + "\t" + flags;
}

std::string EscapeProfileText(const ZELCHAR* text, size_t chars) {
  std::string out;
  char tmp[8];
  for (size_t i = 0; i < chars; ++i) {
    unsigned c = static_cast<uint16_t>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(tmp, sizeof tmp, "\\x%02X", c);
      out += tmp;
    } else if (c >= 0x80) {
      std::snprintf(tmp, sizeof tmp, "\\u%04X", c);
      out += tmp;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> ParseProfileResults(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> results;
  ForEachDataLine(text, [&](std::string_view line, size_t) {
    // A line without a tab becomes its own id, because substr takes npos as "to the end".
    results.emplace_back(std::string(line.substr(0, line.find('\t'))), std::string(line));
    return true;
  });
  return results;
}

bool ParseProfileDifferences(std::string_view text, const std::string& platform,
                             std::map<std::string, ProfileDifference>* differences,
                             std::string* error) {
  bool ok = true;
  ForEachDataLine(text, [&](std::string_view line, size_t number) {
    std::vector<std::string> f = SplitTabs(line);
    // Checked before the platform is compared, so a malformed line fails the read on every
    // platform.
    if (f.size() != 4 && f.size() != 7) {
      *error = "differences line " + std::to_string(number) +
               ": expected platform, id, reason and \"*\" or kind, ret, text, flags";
      return ok = false;
    }
    if (f[0] != platform) return true;
    ProfileDifference d;
    d.reason = f[2];
    // Puts the tabs back between the kind, ret, text and flags fields, so the text can follow an
    // id and a tab as a result line does.
    for (size_t i = 3; i < f.size(); ++i) d.expected += (i > 3 ? "\t" : "") + f[i];
    (*differences)[f[1]] = d;
    return true;
  });
  return ok;
}

std::string ExpectedProfileLine(const std::string& id, const std::string& golden_line,
                                const std::map<std::string, ProfileDifference>& differences) {
  auto it = differences.find(id);
  if (it == differences.end()) return golden_line;
  if (it->second.expected == "*") return std::string();
  return id + "\t" + it->second.expected;
}

// Walks the golden lines first, then looks for ids that only the results or the differences have.
// An exact documented difference replaces the golden line, so a result that matches the golden
// line instead counts as a failure.
ProfileComparison CompareProfileResults(
    const std::vector<std::pair<std::string, std::string>>& golden,
    const std::map<std::string, std::string>& actual,
    const std::map<std::string, std::string>& skipped,
    const std::map<std::string, ProfileDifference>& differences) {
  ProfileComparison c;
  std::set<std::string> golden_ids;
  for (const auto& [id, golden_line] : golden) {
    golden_ids.insert(id);
    std::string expected = ExpectedProfileLine(id, golden_line, differences);
    auto difference = differences.find(id);
    auto found = actual.find(id);
    if (found == actual.end()) {
      auto why = skipped.find(id);
      std::string reason = why == skipped.end() ? "no result" : "skipped: " + why->second;
      // Golden lines from ParseProfileResults are not empty, so an empty expectation means a "*"
      // entry exists and `difference` can be dereferenced.
      if (expected.empty())
        c.notes.push_back(id + ": " + reason +
                          " (any result expected: " + difference->second.reason + ")");
      else
        c.failures.push_back(id + ": " + reason + "\n  expected " + expected);
      continue;
    }
    // A "*" entry accepts anything; a result equal to the golden line still counts as matched and
    // leaves no note.
    if (expected.empty() && found->second == golden_line) {
      ++c.matched;
    } else if (expected.empty()) {
      c.notes.push_back(id + ": differs, which is allowed (" + difference->second.reason +
                        "): got " + found->second);
    } else if (found->second != expected) {
      c.failures.push_back(id + ":\n  expected " + expected + "\n  got      " + found->second);
    } else if (difference != differences.end()) {
      c.notes.push_back(id + ": differs from the golden line as documented (" +
                        difference->second.reason + ")");
    } else {
      ++c.matched;
    }
  }
  for (const auto& [id, line] : actual)
    if (!golden_ids.count(id)) c.failures.push_back(id + ": no golden line for " + line);
  // Catches entries left behind when an id is renamed or dropped from the golden file.
  for (const auto& [id, difference] : differences)
    if (!golden_ids.count(id))
      c.failures.push_back(id + ": documented difference for an id without a golden line");
  return c;
}

// Binary mode keeps CR LF and other bytes as stored. An empty file gives true and an empty string,
// and `bytes` is left alone when opening fails.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return false;
  *bytes = content.str();
  return true;
}

}  // namespace dezodi::testing
