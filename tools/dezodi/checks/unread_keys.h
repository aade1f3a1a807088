// Keys of the sections the library reads that it never reads itself: a
// typo or a leftover. The nearest key it reads is named, and when that key
// is missing the near-miss is reported as the cause, in place of what
// follows from the missing key.
#ifndef DEZODI_TOOLS_DEZODI_CHECKS_UNREAD_KEYS_H_
#define DEZODI_TOOLS_DEZODI_CHECKS_UNREAD_KEYS_H_

#include <string>
#include <vector>

#include "checks/check_findings.h"
#include "checks/checked_file.h"

namespace dezodi::cli {

// The key among `known` that `key` most likely misspells, or "" when none
// is near: the same trailing number, and at most one letter wrong (two in
// names of more than five letters) ignoring case, a swap of neighbours
// counting as one.
std::string NearestKey(const std::string& key, const std::vector<std::string>& known);

// Every section of `file` that the checks read (see CheckedFile::reads).
void CheckUnreadKeys(const CheckedFile& file, Findings& findings);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CHECKS_UNREAD_KEYS_H_
