/*
 * Pairs the values a profile reader returns for one INI file with the line numbers of an index
 * over the same file. Has, Text, Int and Number all read through Text or Int, which record the key
 * in reads_ although they are const, so a mere test for a key counts as reading it too. Number
 * sets the integer the reader gave beside the raw text and reports text that is not wholly a
 * number.
 */
#include "checks/checked_file.h"

#include <algorithm>
#include <cctype>

namespace dezodi::cli {
namespace {

// Stands for an absent key: no data file holds it.
const char kAbsent[] =
    "\x01"
    "absent"
    "\x01";

// Where the profile reader's integer syntax stops: characters up to U+0020,
// a sign, a lower-case 0x/0o/0b prefix, digits of the base. Sets `digits`
// when there were any.
size_t NumberEnd(const std::string& text, bool* digits) {
  // For " 12ab" the end is 3, so "ab" is left over; "0x" alone ends at 2 with no digits.
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    if (text[i + 1] == 'x') base = 16;
    if (text[i + 1] == 'o') base = 8;
    if (text[i + 1] == 'b') base = 2;
    if (base != 10) i += 2;
  }
  auto is_digit = [base](char c) {
    if (base == 16) return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    return c >= '0' && c < static_cast<char>('0' + base);
  };
  size_t start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  *digits = i > start;
  return i;
}

}  // namespace

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string NativePath(const std::string& dir, const std::string& relative) {
#ifndef _WIN32
  // Outside Windows a backslash is an ordinary file name character, so "data\data.ini" under "lib"
  // must become "lib/data/data.ini".
  std::string rel = relative;
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return dir + "/" + rel;
#else
  return dir + "\\" + relative;
#endif
}

std::string ShownName(std::string relative) {
#ifndef _WIN32
  std::replace(relative.begin(), relative.end(), '\\', '/');
#endif
  return relative;
}

// Keeps a reference to `reader`, which must outlive this object.
CheckedFile::CheckedFile(DataFileReader& reader, const std::string& dir,
                         const std::string& relative)
    : reader_(reader), name_(ShownName(relative)), path_(NativePath(dir, relative)) {
  readable_ = index_.Load(path_);
}

bool CheckedFile::Has(const std::string& section, const std::string& key) const {
  // The sentinel is passed as the default, so getting it back means the key is absent; a key with
  // empty text counts as present.
  return Text(section, key, kAbsent) != kAbsent;
}

std::string CheckedFile::Text(const std::string& section, const std::string& key,
                              const std::string& default_text) const {
  // emplace keeps the spelling of the first request when a key is asked for again in another case.
  reads_[UpperAscii(section)].emplace(UpperAscii(key), key);
  return reader_.Text(path_, section, key, default_text, 256);
}

int32_t CheckedFile::Int(const std::string& section, const std::string& key,
                         int32_t default_value) const {
  reads_[UpperAscii(section)].emplace(UpperAscii(key), key);
  return static_cast<int32_t>(reader_.Int(path_, section, key, default_value));
}

int32_t CheckedFile::Number(const std::string& section, const std::string& key,
                            int32_t default_value, Findings& findings) const {
  const int32_t value = Int(section, key, default_value);
  const std::string text = Text(section, key, kAbsent);
  // An absent key is no error here: the caller gets the default without a finding.
  if (text == kAbsent) return value;
  const std::string shown = section + ": " + key + "=" + text;
  bool digits = false;
  size_t end = NumberEnd(text, &digits);
  // Tested before the digits, since empty text has none either and would get the other message.
  if (text.empty()) {
    findings.Error(name_, Line(section, key),
                   shown + " has no value: the library reads " + std::to_string(value));
  } else if (!digits) {
    findings.Error(name_, Line(section, key),
                   shown + " is not a number: the library reads " + std::to_string(value));
  } else if (end < text.size()) {
    findings.Error(name_, Line(section, key),
                   shown + " is not only a number: the library reads " + std::to_string(value) +
                       " and ignores \"" + text.substr(end) + "\"");
  }
  return value;
}

int CheckedFile::Line(const std::string& section, const std::string& key, int fallback) const {
  int line = key.empty() ? index_.SectionLine(section) : index_.LineOf(section, key);
  return line ? line : fallback;
}

}  // namespace dezodi::cli
