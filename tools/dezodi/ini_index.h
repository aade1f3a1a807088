// Where sections and keys stand in an INI file, for messages that name a
// line. Values are never taken from here: the checker reads them with the
// library's profile reader.
#ifndef DEZODI_TOOLS_DEZODI_INI_INDEX_H_
#define DEZODI_TOOLS_DEZODI_INI_INDEX_H_

#include <map>
#include <string>
#include <vector>

namespace dezodi::cli {

class IniIndex {
 public:
  struct Duplicate {
    std::string section;  // as written
    std::string key;      // empty for a repeated section
    int line = 0;
    int first_line = 0;
  };

  // Reads the file (UTF-16LE or UTF-8 by their byte order marks, else code
  // page 1252). False when it cannot be read.
  bool Load(const std::string& utf8_path);

  // 0 when absent. Names are compared ignoring ASCII case.
  int SectionLine(const std::string& section) const;
  int KeyLine(const std::string& section, const std::string& key) const;
  // A key's line, else its section's, else 0.
  int LineOf(const std::string& section, const std::string& key) const;

  // Sections and keys written more than once (the reader takes the first).
  const std::vector<Duplicate>& duplicates() const { return duplicates_; }

 private:
  std::map<std::string, int> sections_;
  std::map<std::pair<std::string, std::string>, int> keys_;
  std::vector<Duplicate> duplicates_;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_INI_INDEX_H_
