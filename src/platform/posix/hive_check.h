// A hive file checked the way a repair tool would check it, for tests (which
// cannot reach SQLite themselves). The library never calls this.
#ifndef DEZODI_PLATFORM_POSIX_HIVE_CHECK_H_
#define DEZODI_PLATFORM_POSIX_HIVE_CHECK_H_

#include <string>

namespace dezodi::platform {

// True when the hive file at `path` opens as a database, passes SQLite's
// integrity check, and every key's parent and every value's key exist (the
// root key excepted). A database with no tables at all passes too: that is
// what a writer killed before it made the schema leaves, and the next writer
// makes it. Otherwise false with *problem saying what failed.
// Opening may replay the file's write-ahead log, as every next user of the
// hive would; the content is not changed.
bool CheckHiveFile(const std::string& path, std::string* problem);

// Writes a small SQLite database of some other program (one table, one row)
// at `path`, replacing any file there: a file the hives must not take for
// theirs. False when it cannot be written.
bool WriteForeignDatabase(const std::string& path);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_HIVE_CHECK_H_
