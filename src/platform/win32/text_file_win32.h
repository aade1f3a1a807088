#ifndef DEZODI_PLATFORM_WIN32_TEXT_FILE_WIN32_H_
#define DEZODI_PLATFORM_WIN32_TEXT_FILE_WIN32_H_

#include "platform/text_file.h"

namespace dezodi::platform {

// Reads the file with ReadFile and splits it into lines itself, as a
// text-mode stream would: LF ends a line, a CR before it is dropped.
class Win32TextFileReader : public TextFileReader {
 public:
  bool ReadLines(const ZELString& path,
                 const std::function<void(const std::string& line)>& on_line) override;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_WIN32_TEXT_FILE_WIN32_H_
