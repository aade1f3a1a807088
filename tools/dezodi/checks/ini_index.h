// Where sections and keys stand in an INI file, for messages that name a
// line, and the lines the profile reader reads otherwise than they look.
// Values are never taken from here: the checker reads them with the
// library's profile reader.
#ifndef DEZODI_TOOLS_DEZODI_CHECKS_INI_INDEX_H_
#define DEZODI_TOOLS_DEZODI_CHECKS_INI_INDEX_H_

#include <map>
#include <string>
#include <vector>

#include "checks/text_encoding.h"

namespace dezodi::cli {

class IniIndex {
 public:
  struct Duplicate {
    std::string section;  // as written
    std::string key;      // empty for a repeated section
    int line = 0;
    int first_line = 0;
  };
  struct Section {
    std::string name;  // as written
    int line = 0;
  };
  // A line of a named section that is not blank, no comment (';' or '#')
  // and no header.
  struct OddLine {
    std::string section;  // as written; empty before the first header
    std::string text;     // trimmed
    int line = 0;
  };

  // Reads the file, decoded as the profile reader of this platform decodes
  // it. False when it cannot be read.
  bool Load(const std::string& utf8_path);

  TextEncoding encoding() const { return encoding_; }
  // The first line as the profile reader decodes it, trimmed; and the
  // first line holding a character beyond ASCII (0 when none).
  const std::string& first_line() const { return first_line_; }
  int first_non_ascii_line() const { return first_non_ascii_line_; }

  // 0 when absent. Names are compared ignoring ASCII case.
  int SectionLine(const std::string& section) const;
  int KeyLine(const std::string& section, const std::string& key) const;
  // A key's line, else its section's, else 0.
  int LineOf(const std::string& section, const std::string& key) const;

  // Each section's first header, in file order.
  const std::vector<Section>& sections() const { return sections_in_order_; }
  // Sections and keys written more than once (the reader takes the first).
  const std::vector<Duplicate>& duplicates() const { return duplicates_; }
  // Key lines without '=': keys without a value.
  const std::vector<OddLine>& lines_without_equals() const { return lines_without_equals_; }
  // Lines that start with '[' but have no ']': key lines, not headers.
  const std::vector<OddLine>& unclosed_headers() const { return unclosed_headers_; }

 private:
  TextEncoding encoding_ = TextEncoding::kEmpty;
  std::string first_line_;
  int first_non_ascii_line_ = 0;
  std::map<std::string, int> sections_;
  std::map<std::pair<std::string, std::string>, int> keys_;
  std::vector<Section> sections_in_order_;
  std::vector<Duplicate> duplicates_;
  std::vector<OddLine> lines_without_equals_;
  std::vector<OddLine> unclosed_headers_;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CHECKS_INI_INDEX_H_
