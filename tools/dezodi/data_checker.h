// Checks the data files beside the library the way the library reads them:
// every value comes from the platform's profile reader and the listing pass
// reads the definition file line by line, as the library does; the lines
// named in messages come from an index of the files.
#ifndef DEZODI_TOOLS_DEZODI_DATA_CHECKER_H_
#define DEZODI_TOOLS_DEZODI_DATA_CHECKER_H_

#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/text_file.h"

namespace dezodi::cli {

struct Problem {
  std::string file;  // relative to the checked directory
  int line = 0;      // 0 when no line can be named
  std::string message;
};

struct DataFileNames {
  // Relative to the directory, with '\' separators, as the string table
  // names them.
  std::string functions = "data\\data.ini";
  std::string commands = "data\\data.ini";
  std::string defaults = "data\\data.ini";
};

// Reports, for the library directory `dir`:
// - function sections listed but not enabled, header lines the library
//   reads as another number, identifiers listed twice;
// - types other than 1 and 2;
// - counts (ACCount, DCCount, Count) that promise more keys than the
//   section has;
// - label, function name and scheme keys missing from a strings file, for
//   each language folder present (and a missing en-US fallback);
// - command Param positions beyond the function's parameters;
// - default positions (OSParam, named-scheme and general Param keys) beyond
//   the option lists, and parameters without a general default;
// - sections and keys written twice in a file.
// Changes nothing.
std::vector<Problem> CheckDataFiles(platform::ProfileReader& reader,
                                    platform::TextFileReader& lines, const std::string& dir,
                                    const DataFileNames& names);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_DATA_CHECKER_H_
