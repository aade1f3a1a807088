#include "platform/win32/text_file_win32.h"

#include "platform/win32/scoped_handles.h"
#include "platform/win32/windows_api.h"

namespace dezodi::platform {
namespace {

void EmitLine(std::string& line, const std::function<void(const std::string& line)>& on_line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  on_line(line);
  line.clear();
}

}  // namespace

bool Win32TextFileReader::ReadLines(const ZELString& path,
                                    const std::function<void(const std::string& line)>& on_line) {
  // Others may read or even rewrite the file meanwhile, as with a stdio
  // stream; a directory cannot be opened this way and fails.
  ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;

  // Lines are handed on as they are found, so a large file is never held
  // whole; only the line being read is.
  std::string line;
  char chunk[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr)) return false;
    if (read == 0) break;
    for (DWORD i = 0; i < read; ++i) {
      if (chunk[i] == '\n') {
        EmitLine(line, on_line);
      } else {
        line.push_back(chunk[i]);
      }
    }
  }
  // The last line needs no line end; its CR, with no LF after it, stays,
  // as in a text-mode stream.
  if (!line.empty()) on_line(line);
  return true;
}

}  // namespace dezodi::platform
