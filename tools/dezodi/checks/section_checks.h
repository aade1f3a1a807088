// The checks of the data files, one family per file: the listing and the
// function sections, the command sections, the default sections, the
// strings files, and the form of every file (encoding, lines the profile
// reader reads otherwise than they look, repeats).
#ifndef DEZODI_TOOLS_DEZODI_CHECKS_SECTION_CHECKS_H_
#define DEZODI_TOOLS_DEZODI_CHECKS_SECTION_CHECKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "checks/check_findings.h"
#include "checks/checked_file.h"

namespace dezodi::cli {

// An identifier as section names write it: signed decimal.
inline std::string Id(uint32_t id) { return std::to_string(static_cast<int32_t>(id)); }

// A function the library makes.
struct CheckedFunction {
  uint32_t id = 0;
  int32_t type = 0;
  int32_t parameters = 0;
  int32_t choices[2] = {0, 0};  // AC, DC
  std::string file;             // of its definition
  int header_line = 0;
};

// A key of a strings file that the data files use, and where.
struct StringUse {
  std::string section;  // "Function", "Label", "Scheme"
  std::string key;
  std::string file;
  int line = 0;
};

struct FunctionList {
  std::vector<uint32_t> headers;  // every identifier of a header line
  std::vector<CheckedFunction> functions;
  std::vector<StringUse> uses;
};

// The listing pass, as the library makes it, and each listed section.
// False when the library lists no function.
bool CheckFunctionDefinitions(const CheckedFile& file, DataFileReader& lines, Findings& findings,
                              FunctionList* list);

// Section "Command%i" of `f`.
void CheckCommandSection(const CheckedFile& commands, const CheckedFunction& f, Findings& findings);

// Section "Default%i" of `f`; the scheme keys it names go to `uses`.
void CheckDefaultSection(const CheckedFile& defaults, const CheckedFile& functions,
                         const CheckedFunction& f, Findings& findings,
                         std::vector<StringUse>* uses);

// Sections "<prefix>%i" that no function reads: no header line names the
// number, or the name is not the one the library forms ("Command05").
void CheckUnreadSections(const CheckedFile& file, const std::string& prefix,
                         const std::vector<uint32_t>& headers, Findings& findings);

// The encoding, header lines without ']', key lines without '=', and
// sections and keys written twice. `definitions`: the file the listing pass
// reads.
void CheckFileForm(const CheckedFile& file, bool definitions, Findings& findings);

// Every "<language>\ZELStrings.ini" of `dir` against `uses`, and the en-US
// fallback.
void CheckStringsFiles(DataFileReader& reader, const std::string& dir,
                       const std::vector<StringUse>& uses, Findings& findings);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CHECKS_SECTION_CHECKS_H_
