// Files the tool reads whole or writes whole. A file read whole must be a
// regular file of at most a cap (a FIFO would be read for ever, a device or
// a sparse file until memory runs out); a file written whole replaces the
// old one in one step, so a failed write leaves the old file as it was.
#ifndef DEZODI_TOOLS_DEZODI_SYSTEM_TOOL_FILES_H_
#define DEZODI_TOOLS_DEZODI_SYSTEM_TOOL_FILES_H_

#include <cstdint>
#include <string>

namespace dezodi::cli {

// The most `reg import` and `check` read of one file: far beyond any data
// or .reg file of the utility, and small enough to parse in memory.
constexpr uint64_t kMaxInputBytes = uint64_t{32} << 20;
constexpr char kMaxInputText[] = "32 MiB";

// Empty when `utf8_path` is a regular file of at most kMaxInputBytes;
// otherwise why it is not read, naming the file. Opens nothing that is not
// a regular file.
std::string CheckInputFile(const std::string& utf8_path);

// The whole file, checked as CheckInputFile does (also against a file that
// grows while it is read). False with *error naming the file.
bool ReadInputFile(const std::string& utf8_path, std::string* bytes, std::string* error);

// Writes `bytes` to a new temporary file (O_EXCL) in the named file's own
// directory and renames it onto the name (the old file's mode kept). Links
// are not resolved: a name that is a symbolic link is itself replaced when
// the link is this user's (or, outside sticky shared directories, also its
// directory owner's, as the kernel's protected-symlinks rule has it), and
// refused otherwise. A name of something other than a regular file (a
// device, a FIFO) is written to directly. False with *error naming the
// file; the old file is then untouched.
bool WriteFileReplacing(const std::string& utf8_path, const std::string& bytes, std::string* error);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_SYSTEM_TOOL_FILES_H_
