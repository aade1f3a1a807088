// Preloaded into a dezodi process by the fault tests: fails the Nth write,
// sync or truncate of a hive file (the hive, its log or journal), counted
// over the whole process, as a full disk or a failing device would.
//   DEZODI_FAULT_AT=N          the operation to fail (1 is the first); none when unset
//   DEZODI_FAULT_COUNT_FILE=F  where to write how many such operations ran
// A failed write answers ENOSPC, a failed sync or truncate EIO.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace {

long g_count = 0;

bool EndsWith(const char* text, size_t length, const char* suffix) {
  size_t n = strlen(suffix);
  return length >= n && memcmp(text + length - n, suffix, n) == 0;
}

bool IsHiveFile(int fd) {
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target);
  if (n <= 0) return false;
  return EndsWith(target, static_cast<size_t>(n), ".hive") ||
         EndsWith(target, static_cast<size_t>(n), ".hive-wal") ||
         EndsWith(target, static_cast<size_t>(n), ".hive-journal");
}

// Counts the operation; true when it is the one to fail.
bool Fails(int fd, int error) {
  if (!IsHiveFile(fd)) return false;
  ++g_count;
  const char* at = getenv("DEZODI_FAULT_AT");
  if (!at || atol(at) != g_count) return false;
  errno = error;
  return true;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void WriteCount() {
  const char* file = getenv("DEZODI_FAULT_COUNT_FILE");
  if (!file) return;
  if (FILE* f = fopen(file, "w")) {
    fprintf(f, "%ld\n", g_count);
    fclose(f);
  }
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return Fails(fd, ENOSPC) ? -1 : next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return Fails(fd, ENOSPC) ? -1 : next(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  return Fails(fd, ENOSPC) ? -1 : next(fd, data, size, offset);
}

int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  return Fails(fd, EIO) ? -1 : next(fd);
}

int fdatasync(int fd) {
  static auto next = Next<int (*)(int)>("fdatasync");
  return Fails(fd, EIO) ? -1 : next(fd);
}

int ftruncate(int fd, off_t length) {
  static auto next = Next<int (*)(int, off_t)>("ftruncate");
  return Fails(fd, EIO) ? -1 : next(fd, length);
}

int ftruncate64(int fd, off64_t length) {
  static auto next = Next<int (*)(int, off64_t)>("ftruncate64");
  return Fails(fd, EIO) ? -1 : next(fd, length);
}

}  // extern "C"
