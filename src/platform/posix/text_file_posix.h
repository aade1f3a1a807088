#ifndef DEZODI_PLATFORM_POSIX_TEXT_FILE_POSIX_H_
#define DEZODI_PLATFORM_POSIX_TEXT_FILE_POSIX_H_

#include "platform/text_file.h"

namespace dezodi::platform {

// Reads a regular file in chunks and hands on each line as soon as it is
// complete, so only the current line is held, however long it is. Paths
// follow ToPosixPath (path_posix.h). A line ends at LF; a CR right before
// the LF is dropped (a CR anywhere else, also at the very end, stays, as in
// text mode); the last line needs no LF. False, possibly after some lines,
// when the path is not a regular file that can be opened or a read fails.
//
// ReadText hands over the bytes as they are. When the profile reader given
// holds the file as all-ASCII text (it reads and parses it for the purpose
// if it must, within its call scope as a keyed read would), those bytes are
// handed over and the file is not read again.
class PosixProfileReader;

class PosixTextFileReader : public TextFileReader {
 public:
  explicit PosixTextFileReader(PosixProfileReader* profile = nullptr) : profile_(profile) {}

  bool ReadLines(const ZELString& path,
                 const std::function<void(const std::string& line)>& on_line) override;
  bool ReadText(const ZELString& path,
                const std::function<void(std::string_view text)>& on_text) override;

 private:
  PosixProfileReader* profile_;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_TEXT_FILE_POSIX_H_
