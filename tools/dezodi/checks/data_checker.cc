/*
 * Runs the checks over the three data files and gathers their problems in one Findings. The
 * function definitions come first, because the list they yield drives the command and default
 * checks and the search for unread sections.
 */
#include "checks/data_checker.h"

#include <set>

#include "checks/check_findings.h"
#include "checks/checked_file.h"
#include "checks/section_checks.h"
#include "checks/unread_keys.h"

namespace dezodi::cli {

std::vector<Problem> CheckDataFiles(DataFileReader& reader, const std::string& dir,
                                    const DataFileNames& names) {
  Findings findings;
  const CheckedFile functions(reader, dir, names.functions);
  FunctionList list;
  const bool listed = CheckFunctionDefinitions(functions, reader, findings, &list);
  CheckFileForm(functions, true, findings);
  // Without a list the later checks have no functions to compare with.
  if (!listed) return findings.Take();

  const CheckedFile commands(reader, dir, names.commands);
  const CheckedFile defaults(reader, dir, names.defaults);
  for (const auto& f : list.functions) {
    CheckCommandSection(commands, f, findings);
    // Adds the scheme names it meets to list.uses, so it must run before the strings check.
    CheckDefaultSection(defaults, functions, f, findings, &list.uses);
  }
  // Must follow the section checks, whose reads fill the reads() of these files.
  for (const CheckedFile* file : {&functions, &commands, &defaults})
    CheckUnreadKeys(*file, findings);
  CheckUnreadSections(commands, names::kCommandSection, list.headers, findings);
  CheckUnreadSections(defaults, names::kDefaultSection, list.headers, findings);
  // Files of the same name get one form check; by default all three names are equal.
  std::set<std::string> seen = {functions.name()};
  for (const CheckedFile* file : {&commands, &defaults}) {
    if (seen.insert(file->name()).second) CheckFileForm(*file, false, findings);
  }
  CheckStringsFiles(reader, dir, list.uses, findings);
  return findings.Take();
}

}  // namespace dezodi::cli
