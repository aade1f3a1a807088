// One INI file as the checker sees it: its values through the library's
// profile reader, its lines through an index.
#ifndef DEZODI_TOOLS_DEZODI_CHECKS_CHECKED_FILE_H_
#define DEZODI_TOOLS_DEZODI_CHECKS_CHECKED_FILE_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "checks/check_findings.h"
#include "checks/ini_index.h"

namespace dezodi::cli {

// `relative` uses '\' separators, as the string table writes them.
std::string NativePath(const std::string& dir, const std::string& relative);
// Names as the profile reader compares them.
std::string UpperAscii(std::string text);
// A relative name with the platform's separator, for messages.
std::string ShownName(std::string relative);

class CheckedFile {
 public:
  CheckedFile(DataFileReader& reader, const std::string& dir, const std::string& relative);

  bool readable() const { return readable_; }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  const IniIndex& index() const { return index_; }

  bool Has(const std::string& section, const std::string& key) const;
  // Through a 256-character buffer, as the library reads texts.
  std::string Text(const std::string& section, const std::string& key,
                   const std::string& default_text) const;
  int32_t Int(const std::string& section, const std::string& key, int32_t default_value) const;
  // Int, and an error when the key is there but its text is no whole
  // number (no digits, or text after them).
  int32_t Number(const std::string& section, const std::string& key, int32_t default_value,
                 Findings& findings) const;
  // The key's line, else its section's, else `fallback`.
  int Line(const std::string& section, const std::string& key = "", int fallback = 0) const;

  // Every key asked about, as asked, by upper-cased section and key: the
  // checker reads what the library reads, so these are the keys it reads.
  using Reads = std::map<std::string, std::map<std::string, std::string>>;
  const Reads& reads() const { return reads_; }
  // The library reads no further key of `section` (a function it leaves
  // out): its other keys are unread for that reason, not as typos.
  void StopReading(const std::string& section) const { stopped_.insert(UpperAscii(section)); }
  bool Stopped(const std::string& section) const { return stopped_.count(UpperAscii(section)); }

 private:
  DataFileReader& reader_;
  std::string name_;
  std::string path_;
  IniIndex index_;
  bool readable_ = false;
  mutable Reads reads_;
  mutable std::set<std::string> stopped_;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CHECKS_CHECKED_FILE_H_
