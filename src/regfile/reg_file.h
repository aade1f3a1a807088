// .reg files in and out of any Registry: the import that the dezodi host's
// "reg import" runs and that tests use to build registry fixtures, and the
// export of "reg export".
//
// Import is strict by default: the whole file is decoded and parsed first,
// and a malformed line is an error naming its line with nothing imported.
// The lenient mode imports as regedit does (see reg_parser.h for both rule
// sets). Roots are HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, written in
// full; HKEY_LOCAL_MACHINE\Software\Wow6432Node\X names the key
// HKEY_LOCAL_MACHINE\Software\X, since the store is the 32-bit view the
// library sees and 64-bit tools write that view's keys so.
#ifndef DEZODI_REGFILE_REG_FILE_H_
#define DEZODI_REGFILE_REG_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dezodi/dezodi.h"
#include "platform/registry.h"
#include "regfile/reg_parser.h"

namespace dezodi::regfile {

struct RegImportReport {
  // True when the whole file was read, every operation applied and stored.
  bool ok = false;
  // Why not: the malformed line, a root that cannot be written, or the first
  // registry operation that failed (a strict import stores nothing then);
  // the line that stopped a lenient import; or the registry could not store
  // the import (its commit failed, an I/O error).
  std::optional<RegIssue> error;
  // Strict: every malformed line, in file order (the first is `error`);
  // empty when no line was malformed.
  std::vector<RegIssue> errors;
  // What the registry holds of the import afterwards. The hives commit one
  // after the other, so when a later one fails after an earlier one
  // committed, `kept` names the roots that hold their part.
  enum class Stored { kNothing, kAll, kPart };
  Stored stored = Stored::kNothing;
  std::vector<platform::RegistryRoot> kept;
  // Lenient: lines left out, keys that could not be created.
  std::vector<RegIssue> warnings;
  RegFormat format = RegFormat::kVersion5;
  int keys = 0;       // keys created or opened
  int values = 0;     // values written
  int deletions = 0;  // keys and values deleted (missing ones included)
};

// Imports the bytes of a .reg file. All writes are bracketed in one atomic
// scope of the registry. A strict import first checks that every root it
// touches can be written, and stores all of the file or nothing (but see
// `kept`). Counters count what the last run applied: all stored with
// kAll, none with kNothing.
RegImportReport ImportRegData(platform::Registry& registry, std::string_view bytes, bool lenient);

// As ImportRegData, from the file at `utf8_path`; a file that cannot be read
// gives an error with line 0.
RegImportReport ImportRegFile(platform::Registry& registry, const std::string& utf8_path,
                              bool lenient);

// "line 12: text", or just the text for line 0.
std::string FormatRegIssue(const RegIssue& issue);

// The text of a .reg file holding `key_text` and its subtree (CRLF line
// ends; see WriteRegKeyTree). False with `error` set on failure.
bool ExportRegKey(platform::Registry& registry, const ZELString& key_text, RegFormat format,
                  ZELString* text, std::string* error);

// Bytes of a file with `text`, as regedit writes them: kVersion5 is FF FE
// and UTF-16LE, kRegedit4 code page 1252.
std::string EncodeRegFile(const ZELString& text, RegFormat format);

// Writes `bytes` to `utf8_path`, replacing the file. False on failure.
bool WriteBytesToFile(const std::string& utf8_path, const std::string& bytes);

}  // namespace dezodi::regfile

#endif  // DEZODI_REGFILE_REG_FILE_H_
