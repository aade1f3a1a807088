// Where the library looks for its data files, for messages: a listing of no
// functions or a scheme without defaults names the directory and the files
// that cannot be read.
#ifndef DEZODI_TOOLS_DEZODI_CORE_DATA_FILES_NOTE_H_
#define DEZODI_TOOLS_DEZODI_CORE_DATA_FILES_NOTE_H_

#include <string>

#include "core/core_session.h"

namespace dezodi::cli {

// "the data directory /x/lib: data\function.txt cannot be read" or
// "the data directory /x/lib holds function.txt, command.txt and default.txt".
std::string DataFilesNote(CoreSession& session);

// A path the library joins with '\' as this platform's file system names
// it ('/' on POSIX), for messages and for opening the file.
std::string ShownFilePath(const ZELString& path);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_DATA_FILES_NOTE_H_
