#ifndef DEZODI_PLATFORM_POSIX_MODULE_POSIX_H_
#define DEZODI_PLATFORM_POSIX_MODULE_POSIX_H_

#include <string>
#include <utility>

#include "platform/module.h"

namespace dezodi::platform {

// Where a system install keeps the library and, apart from it, its data
// files (the library in /usr/lib/<triplet>, the data in /usr/share/dezodi).
// Both empty in every other build: the data then lie beside the library.
struct InstalledLayout {
  std::string library_dir;
  std::string data_dir;

  // The layout this build was configured for.
  static InstalledLayout Configured();
};

// `module_dir` itself, or the layout's data directory when `module_dir` is
// the layout's library directory (the same directory, by whatever path it
// was reached: /lib is /usr/lib on a merged system).
std::string DataSideOf(const std::string& module_dir, const InstalledLayout& layout);

// Finds loaded shared objects by file name, a shared library also by its
// versioned names ("libx.so" finds "libx.so.1" and "libx.so.1.0.0"); the
// host program otherwise.
// Paths are absolute, as the loader opened the object (symbolic links in
// them are not resolved). A module found in the layout's library directory
// is reported in its data directory, under its own file name: the data
// files are looked for beside the path given here.
class PosixModule : public Module {
 public:
  PosixModule() : layout_(InstalledLayout::Configured()) {}
  explicit PosixModule(InstalledLayout layout) : layout_(std::move(layout)) {}

  ZELString GetModulePath(const ZELString& file_name) override;
  ZELString RemoveFileSpec(const ZELString& path) override;

 private:
  InstalledLayout layout_;
};

// The directory of the module that contains this code (the shared library,
// or the program it is linked into), taken to the data side as above. UTF-8.
std::string OwnModuleDirectory();

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_MODULE_POSIX_H_
