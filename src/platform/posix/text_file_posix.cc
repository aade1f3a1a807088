#include "platform/posix/text_file_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/posix/path_posix.h"
#include "platform/posix/profile_posix.h"
#include "platform/posix/unique_fd.h"

namespace dezodi::platform {
namespace {

constexpr size_t kChunk = 64 * 1024;

// A regular file opened for reading without blocking (so a FIFO cannot
// hang us; it is refused).
UniqueFd OpenRegularFile(const ZELString& path) {
  const std::string posix_path = ToPosixPath(path);
  UniqueFd fd(open(posix_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st;
  if (fd.valid() && (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) return UniqueFd();
  return fd;
}

// Looks at the joined line, so a CR ending one chunk is dropped even when its LF starts the next.
// Only one CR goes: "a\r\r\n" gives "a\r".
void EmitLine(std::string* line, const std::function<void(const std::string& line)>& on_line) {
  if (!line->empty() && line->back() == '\r') line->pop_back();
  on_line(*line);
  line->clear();
}

}  // namespace

bool PosixTextFileReader::ReadLines(const ZELString& path,
                                    const std::function<void(const std::string& line)>& on_line) {
  UniqueFd fd = OpenRegularFile(path);
  if (!fd.valid()) return false;

  std::vector<char> chunk(kChunk);
  std::string line;
  for (;;) {
    ssize_t got = read(fd.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    const char* pos = chunk.data();
    const char* end = pos + got;
    while (pos < end) {
      const char* feed = static_cast<const char*>(std::memchr(pos, '\n', end - pos));
      if (feed == nullptr) {
        line.append(pos, end);
        break;
      }
      line.append(pos, feed);
      EmitLine(&line, on_line);
      pos = feed + 1;
    }
  }
  // The last line needs no line end; its CR, with no LF after it, stays.
  if (!line.empty()) on_line(line);
  return true;
}

bool PosixTextFileReader::ReadText(const ZELString& path,
                                   const std::function<void(std::string_view text)>& on_text) {
  if (profile_ && profile_->WithAsciiText(path, on_text)) return true;
  UniqueFd fd = OpenRegularFile(path);
  if (!fd.valid()) return false;
  std::string text;
  std::vector<char> chunk(kChunk);
  for (;;) {
    ssize_t got = read(fd.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    text.append(chunk.data(), static_cast<size_t>(got));
  }
  on_text(text);
  return true;
}

}  // namespace dezodi::platform
