// Where the hive files of a root lie, and whether this process may trust
// them. The registry runs these checks before it opens a hive; the dezodi
// host runs them too (through Registry::DiagnoseRoot) to tell a person what
// is wrong, since the library itself can only answer a failure value.
#ifndef DEZODI_PLATFORM_POSIX_HIVE_LOCATION_H_
#define DEZODI_PLATFORM_POSIX_HIVE_LOCATION_H_

#include <sys/types.h>

#include <string>

#include "platform/registry.h"

namespace dezodi::platform {

struct HiveLocation {
  std::string directory;  // absolute
  std::string file;       // directory + "/" + HiveFileName(root)
  mode_t directory_mode = 0755;
};

// From DEZODI_REGISTRY_DIR (when set), otherwise /var/lib/dezodi for the
// machine and ${XDG_DATA_HOME:-$HOME/.local/share}/dezodi for the user.
// A relative path in any of the three, or a DEZODI_REGISTRY_DIR set to "",
// would name a different hive in every working directory: kBadPathname.
// Neither HOME nor XDG_DATA_HOME (empty counts as unset): kPathNotFound.
WinError LocateHive(RegistryRoot root, HiveLocation* location, std::string* problem);

// Makes the missing directories on the way to location.directory, but only
// inside an existing directory that belongs to this process's user or to
// root: root running with another user's HOME must not leave root-owned
// directories in that home. Refused: kAccessDenied and *problem. Other
// failures are not reported: they show as a directory that cannot be
// written. With `create` false only the refusal is looked for.
WinError MakeHiveDirectory(const HiveLocation& location, bool create, std::string* problem);

class UniqueFd;

// Opens the absolute `path` from / one component at a time (openat with
// O_NOFOLLOW | O_DIRECTORY), so no link is followed and nothing on the way
// is looked up twice. Every directory on the way (the last one too) must
// belong to root or this process's user and be writable by no one else,
// unless it is root's and sticky (/tmp): otherwise another user could put
// a directory of his in its place. Refused: kAccessDenied and *problem.
// A missing component: kSuccess with *missing set and no descriptor.
WinError OpenTrustedDirectory(const std::string& path, UniqueFd* directory, bool* missing,
                              std::string* problem);

// Every directory on the way to location.directory passes
// OpenTrustedDirectory; the directory and those of the hive's files that exist (the hive, its
// "-wal" and "-shm" files) may be written by no one but this process's
// user and root, and none of the files may be a symbolic link or anything
// but a regular file. Otherwise kAccessDenied and *problem.
WinError CheckHiveFiles(const HiveLocation& location, std::string* problem);

// A "-wal" file whose hive does not exist belongs to no hive any more; if
// left, every later open would try to apply it. Renames it to
// "<hive>-wal.stale" (".stale.2", ... when taken) and tells in *note.
// The caller holds the directory's lock (HiveDirectoryLock).
void MoveStaleLog(const HiveLocation& location, std::string* note);

// Makes the hive file, empty, unless it exists. The caller holds the
// directory's lock: once the file exists nobody moves its log aside.
// SQLite's own mode for a new database (0644 less the umask).
WinError CreateHiveFile(const HiveLocation& location);

// An exclusive advisory lock on the hive's directory, held while a stale
// log is moved aside and the hive file is made: one process moving a stale
// log aside must not take the log of a hive another process is making at
// that moment. It is never held while waiting for a hive's lock: the
// holder of that lock may be waiting for this one to make the other hive.
class HiveDirectoryLock {
 public:
  explicit HiveDirectoryLock(const std::string& directory);
  ~HiveDirectoryLock();
  HiveDirectoryLock(const HiveDirectoryLock&) = delete;
  HiveDirectoryLock& operator=(const HiveDirectoryLock&) = delete;

 private:
  int fd_;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_HIVE_LOCATION_H_
