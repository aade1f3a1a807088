#include "platform/posix/hive_location.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/hive_db.h"
#include "platform/posix/registry_posix.h"
#include "platform/posix/unique_fd.h"

namespace dezodi::platform {
namespace {

// Set but empty counts as unset, as the XDG rules say for their variables.
const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

WinError Relative(const char* variable, const std::string& value, std::string* problem) {
  *problem = std::string(variable) + " is the relative path \"" + value +
             "\"; the registry would then be another one in every working directory: set it "
             "to an absolute path";
  return WinError::kBadPathname;
}

// The text serves messages only, so a failed lookup, or an entry too big for the buffer, falls
// back to the number: "user daemon (uid 1)" becomes "uid 1".
std::string UserText(uid_t uid) {
  char buffer[4096];
  passwd entry;
  passwd* found = nullptr;
  std::string text = "uid " + std::to_string(uid);
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
    text = "user " + std::string(found->pw_name) + " (" + text + ")";
  return text;
}

// A group-writable file still lets no one else write when its group is the
// owner's own group with no other members (the usual umask 002 setup).
bool GroupIsOwnersAlone(gid_t gid, uid_t owner) {
  // Every lookup that fails below answers false, so a group that cannot be examined counts as
  // shared.
  char user_buffer[4096];
  passwd user;
  passwd* found_user = nullptr;
  if (getpwuid_r(owner, &user, user_buffer, sizeof user_buffer, &found_user) != 0 || !found_user)
    return false;
  if (user.pw_gid != gid) return false;
  std::vector<char> group_buffer(16384);
  group group_entry;
  group* found_group = nullptr;
  if (getgrgid_r(gid, &group_entry, group_buffer.data(), group_buffer.size(), &found_group) != 0 ||
      !found_group)
    return false;
  // The member list may be empty or name the owner; one other name in it is enough to answer
  // false.
  for (char** member = group_entry.gr_mem; *member; ++member)
    if (std::strcmp(*member, user.pw_name) != 0) return false;
  return true;
}

// Empty when only this process's user and root can change `st`'s file;
// otherwise who else can.
std::string OthersWhoCanWrite(const struct stat& st) {
  // The effective user is the one whose rights the kernel applies when files are opened.
  uid_t self = geteuid();
  // An owner can change the mode at will, so a foreign owner counts as a writer even when the mode
  // bits deny writing.
  if (st.st_uid != self && st.st_uid != 0) return "it belongs to " + UserText(st.st_uid);
  if (st.st_mode & S_IWOTH) return "every user may write it";
  if ((st.st_mode & S_IWGRP) && !GroupIsOwnersAlone(st.st_gid, st.st_uid))
    return "the users of group " + std::to_string(st.st_gid) + " may write it";
  return "";
}

std::string ModeText(mode_t mode) {
  char text[8];
  // The mask drops the file type bits: 040755 prints as "0755". Four octal digits and the
  // terminator fit the buffer.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Who else can add, move or remove entries of directory `st`: empty when no
// one. A sticky directory of root's (/tmp) lets others add entries but not
// move or remove theirs, so it may be passed through.
std::string OthersWhoCanChangeDirectory(const struct stat& st) {
  if (st.st_uid == 0 && (st.st_mode & S_ISVTX)) return "";
  return OthersWhoCanWrite(st);
}

// The file name of a hive file in its directory.
std::string NameIn(const HiveLocation& location, const std::string& file) {
  return file.substr(location.directory.size() + 1);
}

const char kRunAsOwner[] =
    "run as the user it belongs to, or point DEZODI_REGISTRY_DIR at a directory of your own";

}  // namespace

// Each directory on the way is only searched, not listed: a home of mode
// 0711 must still lead to the hives below it.
#ifdef O_PATH
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kWalkFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

WinError OpenTrustedDirectory(const std::string& path, UniqueFd* directory, bool* missing,
                              std::string* problem) {
  *missing = false;
  UniqueFd current(open("/", kWalkFlags));
  if (!current.valid()) return WinErrorFromErrno(errno, IoStep::kOpen);
  std::string reached = "/";
  size_t start = 0;
  for (;;) {
    struct stat st;
    if (fstat(current.get(), &st) != 0) return WinErrorFromErrno(errno, IoStep::kRead);
    std::string others = OthersWhoCanChangeDirectory(st);
    if (!others.empty()) {
      *problem = "the directory " + reached + " (mode " + ModeText(st.st_mode) +
                 ") on the way to the registry directory " + path +
                 " may be changed by others: " + others +
                 ", so they could put another directory in its place; " + kRunAsOwner;
      return WinError::kAccessDenied;
    }
    while (start < path.size() && path[start] == '/') ++start;
    if (start >= path.size()) break;
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end;
    if (name == ".") continue;
    const std::string next_path = reached + (reached == "/" ? "" : "/") + name;
    int next = openat(current.get(), name.c_str(), kWalkFlags);
    if (next < 0) {
      const int error = errno;
      struct stat link;
      if (error == ENOENT) {
        *missing = true;
        return WinError::kSuccess;
      }
      if ((error == ELOOP || error == ENOTDIR) &&
          fstatat(current.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(link.st_mode)) {
        *problem = next_path +
                   " is a symbolic link; the registry directory is reached without "
                   "following links: name the directory it points to, or point "
                   "DEZODI_REGISTRY_DIR at a directory of your own";
        return WinError::kAccessDenied;
      }
      if (error == ENOTDIR) {
        *problem = next_path + " is not a directory";
        return WinError::kPathNotFound;
      }
      if (error == EACCES || error == EPERM) {
        *problem = next_path + " may not be searched by " + UserText(geteuid());
        return WinError::kAccessDenied;
      }
      return WinErrorFromErrno(error, IoStep::kOpen);
    }
    current.reset(next);
    reached = next_path;
  }
  directory->reset(current.release());
  return WinError::kSuccess;
}

// Every failure returns before the first write to *location, so a refused call leaves it as it
// was.
WinError LocateHive(RegistryRoot root, HiveLocation* location, std::string* problem) {
  bool machine = root == RegistryRoot::kLocalMachine;
  // This variable overrides the place of both roots, which then share one directory and differ
  // only in HiveFileName(root).
  if (const char* dir = std::getenv("DEZODI_REGISTRY_DIR")) {
    if (!*dir) {
      *problem =
          "DEZODI_REGISTRY_DIR is set but empty: set it to the directory of the hives, or "
          "unset it to use the usual ones";
      return WinError::kBadPathname;
    }
    if (*dir != '/') return Relative("DEZODI_REGISTRY_DIR", dir, problem);
    location->directory = dir;
    location->directory_mode = 0755;
  } else if (machine) {
    location->directory = "/var/lib/dezodi";
    location->directory_mode = 0755;
  } else {
    if (const char* data_home = NonEmptyEnv("XDG_DATA_HOME")) {
      if (*data_home != '/') return Relative("XDG_DATA_HOME", data_home, problem);
      location->directory = data_home;
    } else if (const char* home = NonEmptyEnv("HOME")) {
      if (*home != '/') return Relative("HOME", home, problem);
      location->directory = std::string(home) + "/.local/share";
    } else {
      *problem = "neither HOME nor XDG_DATA_HOME is set: the current user's hive has no place";
      return WinError::kPathNotFound;
    }
    // Both variables meet here: XDG_DATA_HOME=/data gives /data/dezodi, HOME=/home/u gives
    // /home/u/.local/share/dezodi.
    location->directory += "/dezodi";
    location->directory_mode = 0700;  // a user's own settings
  }
  location->file = location->directory + "/" + HiveFileName(root);
  return WinError::kSuccess;
}

WinError MakeHiveDirectory(const HiveLocation& location, bool create, std::string* problem) {
  const std::string& path = location.directory;
  struct stat st;
  // Anything already at the path ends the work here, whoever owns it; judging its owner and mode
  // is left to CheckHiveFiles.
  if (stat(path.c_str(), &st) == 0) return WinError::kSuccess;
  // The nearest directory that exists decides who may make the rest.
  std::vector<std::string> missing{path};
  std::string existing = path;
  // Climbs one level at a time. For /home/u/.local/share/dezodi with only /home/u present,
  // `missing` ends as dezodi, share, .local (deepest first) and `existing` as /home/u.
  for (;;) {
    size_t slash = existing.find_last_of('/');
    // A slash at position 0 means the parent is the root directory; cutting there would give an
    // empty path, and the loop relies on reaching "/" to end.
    existing = slash == 0 || slash == std::string::npos ? "/" : existing.substr(0, slash);
    if (stat(existing.c_str(), &st) == 0) break;
    if (existing == "/") return WinError::kSuccess;
    missing.push_back(existing);
  }
  if (!S_ISDIR(st.st_mode)) return WinError::kSuccess;
  if (st.st_uid != geteuid() && st.st_uid != 0) {
    *problem = path + " does not exist, and making it would leave directories of " +
               UserText(geteuid()) + " in " + existing + ", which belongs to " +
               UserText(st.st_uid) + ": " + kRunAsOwner;
    return WinError::kAccessDenied;
  }
  // Tested only after the ownership refusal, so a call that creates nothing still gives the same
  // refusal as one that would.
  if (!create) return WinError::kSuccess;
  // Goes from the outermost directory inwards, because mkdir makes a single level. EEXIST is
  // accepted since another process may have made that level meanwhile; after another error the
  // deeper levels could not succeed either.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (mkdir(it->c_str(), location.directory_mode) != 0 && errno != EEXIST) break;
  return WinError::kSuccess;
}

WinError CheckHiveFiles(const HiveLocation& location, std::string* problem) {
  UniqueFd directory;
  bool missing = false;
  WinError e = OpenTrustedDirectory(location.directory, &directory, &missing, problem);
  if (!Succeeded(e) || missing) return e;
  struct stat st;
  if (fstat(directory.get(), &st) != 0) return WinErrorFromErrno(errno, IoStep::kRead);
  std::string others = OthersWhoCanWrite(st);
  if (!others.empty()) {
    *problem = "the registry directory " + location.directory + " (mode " + ModeText(st.st_mode) +
               ") may be changed by others: " + others +
               ", so files planted there would be taken for hive files; make it writable by its "
               "owner alone (chmod go-w) or point DEZODI_REGISTRY_DIR at a directory of your own";
    return WinError::kAccessDenied;
  }
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::string file = location.file + suffix;
    if (fstatat(directory.get(), NameIn(location, file).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISLNK(st.st_mode)) {
      *problem = file +
                 " is a symbolic link; hive files are never opened through one: remove "
                 "the link";
      return WinError::kAccessDenied;
    }
    if (!S_ISREG(st.st_mode)) {
      *problem = file + " is not a regular file: remove it";
      return WinError::kAccessDenied;
    }
    others = OthersWhoCanWrite(st);
    if (!others.empty()) {
      *problem = file + " (mode " + ModeText(st.st_mode) + ") may be changed by others: " + others +
                 "; " + kRunAsOwner;
      return WinError::kAccessDenied;
    }
  }
  return WinError::kSuccess;
}

void MoveStaleLog(const HiveLocation& location, std::string* note) {
  struct stat st;
  const std::string log = location.file + "-wal";
  // Only ENOENT shows that the hive is missing. After another error, such as a denied search, the
  // log may still belong to a hive and stays in place.
  if (lstat(location.file.c_str(), &st) == 0 || errno != ENOENT) return;
  if (lstat(log.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Tries "-wal.stale", then "-wal.stale.2" up to "-wal.stale.100". When all are taken the log
  // stays where it is and *note is not written.
  for (int n = 1; n <= 100; ++n) {
    std::string aside = log + ".stale" + (n == 1 ? "" : "." + std::to_string(n));
    // link and unlink: never replaces an earlier file moved aside.
    if (link(log.c_str(), aside.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return;
    }
    // The old name goes only after the new one exists, so the log's contents have a name at every
    // moment.
    unlink(log.c_str());
    *note = log + " was left without its hive " + location.file + ": moved aside to " + aside;
    return;
  }
}

WinError CreateHiveFile(const HiveLocation& location) {
  UniqueFd directory;
  bool missing = false;
  std::string problem;
  WinError e = OpenTrustedDirectory(location.directory, &directory, &missing, &problem);
  if (!Succeeded(e)) return e;
  if (missing) return WinError::kPathNotFound;
  // O_EXCL and O_NOFOLLOW: a link planted at the path is not followed.
  int fd = openat(directory.get(), NameIn(location, location.file).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) {
    close(fd);
    return WinError::kSuccess;
  }
  return errno == EEXIST ? WinError::kSuccess : WinErrorFromErrno(errno, IoStep::kWrite);
}

HiveDirectoryLock::HiveDirectoryLock(const std::string& directory)
    : fd_(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) return;
  // flock blocks until the lock is free, but a signal can interrupt the wait, which then starts
  // again.
  while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

HiveDirectoryLock::~HiveDirectoryLock() {
  // Closing the descriptor also releases the flock lock, so no separate unlock is needed.
  if (fd_ >= 0) close(fd_);
}

}  // namespace dezodi::platform
