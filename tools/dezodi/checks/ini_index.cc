/*
 * Splits a decoded INI file into trimmed lines and records where each section and key first
 * stands, with repeats and malformed lines kept in lists of their own. Load does this in a single
 * pass, and the line lookups then answer from maps keyed by upper-cased names, with 0 for no
 * match. Load adds to the members without clearing them, so an index object is good for one file.
 */
#include "checks/ini_index.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/core.h"

namespace dezodi::cli {
namespace {

// Changes only a to z, independent of locale; bytes beyond ASCII stay, so names that differ in the
// case of an accented letter are different names.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The profile reader's white space.
bool IsSpace(char c) { return (c >= '\t' && c <= '\r') || c == '\x1A' || c == ' '; }

// Carriage returns count as white space, so files with CRLF line ends need no handling of their
// own.
std::string Trim(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && IsSpace(s[b])) ++b;
  size_t e = s.size();
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool IsAscii(const std::string& s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool IniIndex::Load(const std::string& utf8_path) {
  std::ifstream in(std::filesystem::u8path(utf8_path), std::ios::binary);
  if (!in) return false;
  // The raw bytes are kept whole because the encoding is detected on them, before decoding.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  encoding_ = DetectTextEncoding(bytes);
  const std::string text = DecodeDataFileText(bytes);
  std::string section;  // upper-cased
  std::string section_written;
  bool in_named_section = false;
  int line_number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line =
        Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    ++line_number;
    if (line_number == 1) first_line_ = line;
    // Stands before the comment test, so characters in comments count as well.
    if (!first_non_ascii_line_ && !IsAscii(line)) first_non_ascii_line_ = line_number;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // "[a]b] x" closes at index 4 and names the section "a]b".
    size_t close = line.rfind(']');
    if (line[0] == '[' && close != std::string::npos) {
      // The name runs to the last ']'; the rest of the line is ignored.
      section_written = Trim(line.substr(1, close - 1));
      section = Upper(section_written);
      in_named_section = true;
      auto [it, inserted] = sections_.emplace(section, line_number);
      if (inserted) {
        sections_in_order_.push_back({section_written, line_number});
      } else {
        duplicates_.push_back({section_written, "", line_number, it->second});
      }
      continue;
    }
    size_t eq = line.find('=');
    if (line[0] == '[')
      unclosed_headers_.push_back({section_written, line, line_number});
    else if (eq == std::string::npos && in_named_section)
      lines_without_equals_.push_back({section_written, line, line_number});
    // Without "=", `eq` is npos and the whole line becomes the key. Unclosed headers come through
    // here too: "[B=1" is indexed as key "[B".
    std::string key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    auto [it, inserted] = keys_.emplace(std::make_pair(section, Upper(key)), line_number);
    if (!inserted) {
      duplicates_.push_back({section_written, key, line_number, it->second});
    } else {
      keys_written_[section].push_back({key, line_number});
    }
  }
  return true;
}

int IniIndex::SectionLine(const std::string& section) const {
  auto it = sections_.find(Upper(section));
  return it == sections_.end() ? 0 : it->second;
}

int IniIndex::KeyLine(const std::string& section, const std::string& key) const {
  auto it = keys_.find({Upper(section), Upper(key)});
  return it == keys_.end() ? 0 : it->second;
}

std::vector<IniIndex::Key> IniIndex::KeysOf(const std::string& section) const {
  auto it = keys_written_.find(Upper(section));
  return it == keys_written_.end() ? std::vector<Key>() : it->second;
}

int IniIndex::LineOf(const std::string& section, const std::string& key) const {
  int line = KeyLine(section, key);
  return line ? line : SectionLine(section);
}

}  // namespace dezodi::cli
