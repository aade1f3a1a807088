// Checks the data files beside the library the way the library reads them:
// every value comes from the platform's profile reader and the listing pass
// reads the definition file line by line, as the library does; the lines
// named in messages come from an index of the files.
#ifndef DEZODI_TOOLS_DEZODI_CHECKS_DATA_CHECKER_H_
#define DEZODI_TOOLS_DEZODI_CHECKS_DATA_CHECKER_H_

#include <string>
#include <vector>

#include "core/core.h"

namespace dezodi::cli {

enum class Severity {
  kError,    // the library misreads the files
  kWarning,  // read right here, but not by every reader or not as meant
};

struct Problem {
  std::string file;  // relative to the checked directory
  int line = 0;      // 0 when no line can be named
  Severity severity = Severity::kError;
  std::string message;
};

struct DataFileNames {
  // Relative to the directory, with '\' separators, as the string table
  // names them.
  std::string functions = "data\\data.ini";
  std::string commands = "data\\data.ini";
  std::string defaults = "data\\data.ini";
};

// Everything found in the data files of the library directory `dir`, by
// file and line, read through `reader` as the library reads them. Changes
// nothing.
std::vector<Problem> CheckDataFiles(DataFileReader& reader, const std::string& dir,
                                    const DataFileNames& names);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CHECKS_DATA_CHECKER_H_
