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

bool WriteFileReplacing(const std::string& utf8_path, const std::string& bytes,
                        std::string* error) {
  // Through symbolic links to the file they name, which is what is replaced.
  std::string target = utf8_path;
  if (char* real = realpath(utf8_path.c_str(), nullptr)) {
    target = real;
    free(real);
  }
  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    Fd fd(open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 || !WriteAll(fd.get(), bytes) || fd.Close() != 0) {
      *error = ErrnoText(utf8_path, errno);
      return false;
    }
    return true;
  }
  size_t slash = target.find_last_of('/');
  std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                     "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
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
  if (failure == 0) step(rename(temp.c_str(), target.c_str()) == 0);
  if (failure == 0) return true;
  *error = ErrnoText(utf8_path, failure);
  unlink(temp.c_str());
  return false;
}

}  // namespace dezodi::cli
