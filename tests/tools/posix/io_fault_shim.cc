// Preloaded into a dezodi process by the fault tests: fails the Nth write,
// sync or truncate of a hive file (the hive, its log or journal), counted
// over the whole process, as a full disk or a failing device would.
//   DEZODI_FAULT_AT=N          the operation to fail (1 is the first); none when unset
//   DEZODI_FAULT_COUNT_FILE=F  where to write how many such operations ran
// A failed write answers ENOSPC, a failed sync or truncate EIO.
//   DEZODI_FAULT_OPENS=1       count and fail instead the opens of a hive's
//                              "-wal" and "-shm" files (open, openat)
//   DEZODI_FAULT_ERRNO=E       the errno of a failed open (default EIO)
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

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

bool CountingOpens() { return getenv("DEZODI_FAULT_OPENS") != nullptr; }

// Counts the operation; true when it is the one to fail.
bool Fails(int fd, int error) {
  if (CountingOpens() || !IsHiveFile(fd)) return false;
  ++g_count;
  const char* at = getenv("DEZODI_FAULT_AT");
  if (!at || atol(at) != g_count) return false;
  errno = error;
  return true;
}

// Counts an open of a log or shared-memory file; true when it is the one
// to fail.
bool OpenFails(const char* path) {
  if (!CountingOpens() || !path) return false;
  size_t length = strlen(path);
  if (!EndsWith(path, length, ".hive-wal") && !EndsWith(path, length, ".hive-shm")) return false;
  ++g_count;
  const char* at = getenv("DEZODI_FAULT_AT");
  if (!at || atol(at) != g_count) return false;
  const char* error = getenv("DEZODI_FAULT_ERRNO");
  errno = error ? atoi(error) : EIO;
  return true;
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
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

int open(const char* path, int flags, ...) {
  static auto next = Next<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenFails(path) ? -1 : next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static auto next = Next<int (*)(const char*, int, ...)>("open64");
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenFails(path) ? -1 : next(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  static auto next = Next<int (*)(int, const char*, int, ...)>("openat");
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenFails(path) ? -1 : next(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  static auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenFails(path) ? -1 : next(dir, path, flags, mode);
}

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
