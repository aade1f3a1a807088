// The strings files of each language folder against the keys the data
// files use.
#include <algorithm>
#include <filesystem>
#include <set>

#include "checks/section_checks.h"

namespace dezodi::cli {
namespace {

using namespace names;

// Checks the used texts first and the file's form last; the form check runs exactly once on either
// path.
void CheckOneStringsFile(const CheckedFile& strings, const std::vector<StringUse>& uses,
                         Findings& findings) {
  const std::string& name = strings.name();
  // Nothing of it can be read: the file's form says so once, and each text
  // it lacks would only repeat that.
  if (strings.index().encoding() == TextEncoding::kUtf16NoMark) {
    CheckFileForm(strings, false, findings);
    return;
  }
  std::set<std::pair<std::string, std::string>> reported;
  for (const auto& use : uses) {
    if (!reported.insert({use.section, use.key}).second) continue;
    const std::string used_at = " (used at " + use.file + ":" + std::to_string(use.line) + ")";
    if (!strings.Has(use.section, use.key)) {
      findings.Error(name, strings.Line(use.section),
                     "no " + use.key + " in section [" + use.section + "]" + used_at);
    } else if (strings.Text(use.section, use.key, "").empty()) {
      findings.Error(name, strings.Line(use.section, use.key),
                     "[" + use.section + "] " + use.key + " is empty: it shows no text" + used_at);
    }
  }
  CheckFileForm(strings, false, findings);
}

}  // namespace

void CheckStringsFiles(DataFileReader& reader, const std::string& dir,
                       const std::vector<StringUse>& uses, Findings& findings) {
  std::vector<std::string> languages;
  // With an error code, a folder that cannot be opened gives an empty loop instead of an
  // exception, and the missing fallback is then the only finding.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(dir), ec)) {
    if (entry.is_directory(ec) && std::filesystem::is_regular_file(entry.path() / kStringsFile, ec))
      languages.push_back(entry.path().filename().u8string());
  }
  // Directory order is unspecified; sorting keeps the findings in the same order from run to run.
  std::sort(languages.begin(), languages.end());
  // Looks only for the file's presence, by exact spelling. Its texts are checked in the loop below
  // like those of any other language.
  if (std::find(languages.begin(), languages.end(), kFallbackLanguage) == languages.end()) {
    findings.Error(ShownName(std::string(kFallbackLanguage) + "\\" + kStringsFile), 0,
                   "missing: it is the fallback for every language without its own file");
  }
  for (const auto& language : languages) {
    CheckOneStringsFile(CheckedFile(reader, dir, language + "\\" + kStringsFile), uses, findings);
  }
}

}  // namespace dezodi::cli
