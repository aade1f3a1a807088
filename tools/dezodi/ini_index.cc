/*
 * Records the lines where section headers and keys first stand in an INI file, and the later
 * repeats. Load decodes the whole file to UTF-8 and fills maps keyed by upper-cased names; the
 * lookups upper-case their arguments the same way. Lines count from 1, which leaves 0 free to mean
 * absent. Load adds to what is already stored, so each file needs its own IniIndex.
 */
#include "ini_index.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/coding.h"
#include "platform/text.h"

namespace dezodi::cli {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string DecodeToUtf8(const std::string& bytes) {
  // The byte order mark decides the decoding and is cut off, or it would become part of the first
  // line and hide a header there. Without a mark the bytes are taken as code page 1252.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    return ToUtf8(GetUtf16Le(std::string_view(bytes).substr(2)));
  }
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
  return ToUtf8(FromCp1252(bytes));
}

}  // namespace

bool IniIndex::Load(const std::string& utf8_path) {
  // Binary mode keeps the bytes as stored; newline translation would damage UTF-16 text.
  std::ifstream in(std::filesystem::u8path(utf8_path), std::ios::binary);
  if (!in) return false;
  std::string text = DecodeToUtf8(
      std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  std::string section;  // upper-cased
  std::string section_written;
  int line_number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      section_written =
          Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      section = Upper(section_written);
      auto [it, inserted] = sections_.emplace(section, line_number);
      if (!inserted) duplicates_.push_back({section_written, "", line_number, it->second});
      continue;
    }
    size_t eq = line.find('=');
    std::string key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    // Keys under a repeated header fall into the same section, so a key found under both headers
    // is a duplicate too.
    auto [it, inserted] = keys_.emplace(std::make_pair(section, Upper(key)), line_number);
    if (!inserted) duplicates_.push_back({section_written, key, line_number, it->second});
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

int IniIndex::LineOf(const std::string& section, const std::string& key) const {
  int line = KeyLine(section, key);
  return line ? line : SectionLine(section);
}

}  // namespace dezodi::cli
