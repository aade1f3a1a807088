// Line-by-line reading of a file as 8-bit text.
#ifndef DEZODI_PLATFORM_TEXT_FILE_H_
#define DEZODI_PLATFORM_TEXT_FILE_H_

#include <functional>
#include <string>
#include <string_view>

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

  // Calls on_text once with the whole file: split at its line feeds, it
  // gives the lines ReadLines gives, but for a carriage return that may be
  // left at the end of a line. False, without a call, when ReadLines would
  // fail. A backend may hand over the bytes its profile reader read for
  // the same file, so a file listed and then read by key is read once.
  virtual bool ReadText(const ZELString& path,
                        const std::function<void(std::string_view text)>& on_text) {
    std::string text;
    if (!ReadLines(path, [&text](const std::string& line) {
          text += line;
          text += '\n';
        }))
      return false;
    on_text(text);
    return true;
  }
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_TEXT_FILE_H_
