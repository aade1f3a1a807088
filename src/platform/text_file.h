// Line-by-line reading of a file as 8-bit text.
#ifndef DEZODI_PLATFORM_TEXT_FILE_H_
#define DEZODI_PLATFORM_TEXT_FILE_H_

#include <functional>
#include <string>

#include "dezodi/dezodi.h"

namespace dezodi::platform {

class TextFileReader {
 public:
  virtual ~TextFileReader() = default;

  // Calls on_line for each line of the file, in order. A line ends at a line
  // feed, which is not part of it; a carriage return before it is dropped
  // (text mode). The bytes are handed over as they are.
  // Returns false when the file cannot be opened or reading fails.
  virtual bool ReadLines(const ZELString& path,
                         const std::function<void(const std::string& line)>& on_line) = 0;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_TEXT_FILE_H_
