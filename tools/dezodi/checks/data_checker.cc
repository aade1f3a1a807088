#include "checks/data_checker.h"

#include <set>

#include "checks/check_findings.h"
#include "checks/checked_file.h"
#include "checks/section_checks.h"
#include "core/library.h"

namespace dezodi::cli {

std::vector<Problem> CheckDataFiles(platform::ProfileReader& reader,
                                    platform::TextFileReader& lines, const std::string& dir,
                                    const DataFileNames& names) {
  Findings findings;
  const CheckedFile functions(reader, dir, names.functions);
  FunctionList list;
  const bool listed = CheckFunctionDefinitions(functions, lines, findings, &list);
  CheckFileForm(functions, true, findings);
  if (!listed) return findings.Take();

  const CheckedFile commands(reader, dir, names.commands);
  const CheckedFile defaults(reader, dir, names.defaults);
  for (const auto& f : list.functions) {
    CheckCommandSection(commands, f, findings);
    CheckDefaultSection(defaults, functions, f, findings, &list.uses);
  }
  CheckUnreadSections(commands, vocabulary::kCommandSection, list.headers, findings);
  CheckUnreadSections(defaults, vocabulary::kDefaultSection, list.headers, findings);
  std::set<std::string> seen = {functions.name()};
  for (const CheckedFile* file : {&commands, &defaults}) {
    if (seen.insert(file->name()).second) CheckFileForm(*file, false, findings);
  }
  CheckStringsFiles(reader, dir, list.uses, findings);
  return findings.Take();
}

}  // namespace dezodi::cli
