// Where this install keeps the sample of the operating system's power data
// that `reg import` seeds a registry with, for the hints that name it.
#ifndef DEZODI_TOOLS_DEZODI_SYSTEM_SAMPLE_DATA_H_
#define DEZODI_TOOLS_DEZODI_SYSTEM_SAMPLE_DATA_H_

#include <string>

namespace dezodi::cli {

// "dezodi reg import /usr/share/dezodi/registry/os-power.reg" where the
// installed tool has the file beside it (the Debian package, the zip's
// registry folder); else the command with the sources' path.
std::string SampleImportCommand();

// The directory of the running program; "" when it cannot be had. One
// definition per platform.
std::string ProgramDirectory();

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_SYSTEM_SAMPLE_DATA_H_
