// Ownership of a POSIX file descriptor.
#ifndef DEZODI_PLATFORM_POSIX_UNIQUE_FD_H_
#define DEZODI_PLATFORM_POSIX_UNIQUE_FD_H_

#include <unistd.h>

namespace dezodi::platform {

// Closes the descriptor it holds (-1: none) when it goes.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Closes the one held, then holds `fd`.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_UNIQUE_FD_H_
