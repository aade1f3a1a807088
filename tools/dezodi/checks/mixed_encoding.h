// UTF-8 written into an 8-bit file: the two builds' profile readers show it
// differently (this platform's reads a well-formed UTF-8 sequence as UTF-8,
// the Windows one every byte in the ANSI code page).
#ifndef DEZODI_TOOLS_DEZODI_CHECKS_MIXED_ENCODING_H_
#define DEZODI_TOOLS_DEZODI_CHECKS_MIXED_ENCODING_H_

#include "checks/check_findings.h"
#include "checks/checked_file.h"

namespace dezodi::cli {

// A warning at each line of an 8-bit file that holds a UTF-8 sequence, with
// the text each build shows.
void CheckUtf8InEightBitFile(const CheckedFile& file, Findings& findings);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CHECKS_MIXED_ENCODING_H_
