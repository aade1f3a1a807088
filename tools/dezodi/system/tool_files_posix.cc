#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "system/tool_files.h"

namespace dezodi::cli {
namespace {

std::string KindText(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string Refusal(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode))
    return path + " is " + KindText(st.st_mode) + ": only regular files are read";
  if (static_cast<uint64_t>(st.st_size) > kMaxInputBytes)
    return path + " is larger than " + kMaxInputText + ", the most that is read of a file";
  return "";
}

std::string ErrnoText(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, for the error close reports (a delayed write's).
  int Close() {
    int rc = close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string CheckInputFile(const std::string& utf8_path) {
  struct stat st;
  if (stat(utf8_path.c_str(), &st) != 0) return ErrnoText(utf8_path, errno);
  return Refusal(utf8_path, st);
}

bool ReadInputFile(const std::string& utf8_path, std::string* bytes, std::string* error) {
  // Looked at before it is opened: opening some devices does something.
  *error = CheckInputFile(utf8_path);
  if (!error->empty()) return false;
  // Without blocking, in case it became a FIFO in between.
  Fd fd(open(utf8_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
    *error = ErrnoText(utf8_path, errno);
    return false;
  }
  *error = Refusal(utf8_path, st);
  if (!error->empty()) return false;
  bytes->clear();
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = ErrnoText(utf8_path, errno);
      return false;
    }
    if (n == 0) return true;
    if (bytes->size() + static_cast<size_t>(n) > kMaxInputBytes) {
      *error = utf8_path + " grew beyond " + kMaxInputText + " while it was read";
      return false;
    }
    bytes->append(buffer.data(), static_cast<size_t>(n));
  }
}

// The kernel's rule for links in sticky world-writable directories
// (fs.protected_symlinks): a link there is followed, and so here replaced,
// only when it belongs to this user or to the directory's owner. Elsewhere
// only a link of this user's is replaced; anyone else's is refused.
bool MayReplaceLink(const struct stat& link, const struct stat& directory) {
  if (link.st_uid == geteuid()) return true;
  const bool sticky_shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
  return !sticky_shared && link.st_uid == directory.st_uid && directory.st_uid == geteuid();
}

bool WriteFileReplacing(const std::string& utf8_path, const std::string& bytes,
                        std::string* error) {
  // The name as given, links not resolved: what is replaced is the entry in
  // its own directory, never a file a link elsewhere names.
  const size_t slash = utf8_path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string(".")
                          : slash == 0               ? std::string("/")
                                                     : utf8_path.substr(0, slash);
  const std::string base = slash == std::string::npos ? utf8_path : utf8_path.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") {
    *error = utf8_path + ": not a file name";
    return false;
  }
  struct stat st;
  bool exists = lstat(utf8_path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    struct stat directory;
    if (stat(dir.c_str(), &directory) != 0) {
      *error = ErrnoText(utf8_path, errno);
      return false;
    }
    if (!MayReplaceLink(st, directory)) {
      *error = utf8_path +
               " is a symbolic link of another user's; it is neither followed nor "
               "replaced: remove it, or name another file";
      return false;
    }
    exists = false;  // the link is replaced by the new file; what it names stays
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A FIFO or a device (/dev/stdout) is written to, never through a link.
    Fd fd(open(utf8_path.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || !WriteAll(fd.get(), bytes) || fd.Close() != 0) {
      *error = ErrnoText(utf8_path, errno);
      return false;
    }
    return true;
  }
  // mkstemp opens with O_EXCL: the temporary is a new file of ours.
  std::string temp = (dir == "/" ? std::string() : dir) + "/." + base + ".XXXXXX";
  if (slash == std::string::npos) temp = "." + base + ".XXXXXX";
  Fd fd(mkstemp(temp.data()));
  if (fd.get() < 0) {
    *error = ErrnoText(utf8_path, errno);
    return false;
  }
  // The first failure's errno is the one to tell.
  int failure = 0;
  auto step = [&failure](bool done) {
    if (!done && failure == 0) failure = errno ? errno : EIO;
  };
  step(fchmod(fd.get(), exists ? (st.st_mode & 07777) : NewFileMode()) == 0);
  // Root replacing another user's file leaves it theirs.
  if (exists && geteuid() == 0) step(fchown(fd.get(), st.st_uid, st.st_gid) == 0);
  if (failure == 0) step(WriteAll(fd.get(), bytes));
  if (failure == 0) step(fsync(fd.get()) == 0);
  step(fd.Close() == 0);
  // rename replaces the directory entry itself, a link too.
  if (failure == 0) step(rename(temp.c_str(), utf8_path.c_str()) == 0);
  if (failure == 0) {
    // The new name survives a power cut.
    Fd directory(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) fsync(directory.get());
    return true;
  }
  *error = ErrnoText(utf8_path, failure);
  unlink(temp.c_str());
  return false;
}

}  // namespace dezodi::cli
