// State shared by the commands of one run: the global options, the output,
// the library's start and the tool's own platform services (for the
// registry and the profile reader, which no export offers).
#ifndef DEZODI_TOOLS_DEZODI_CONTEXT_H_
#define DEZODI_TOOLS_DEZODI_CONTEXT_H_

#include <memory>
#include <string>

#include "output.h"
#include "platform/platform.h"

namespace dezodi::cli {

class Context {
 public:
  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Global options, filled by the command-line parser.
  bool json = false;
  std::string registry_dir;

  Output& out();

  // Points the registry at `registry_dir` (when given, made absolute),
  // checks the hives' location and calls InitDEZODI, once. The library
  // reads DEZODI_REGISTRY_DIR at its first registry access, so this runs
  // before any other export.
  void StartLibrary();

  // The tool's own platform services, after StartLibrary.
  platform::Platform& platform();

 private:
  // Tells what makes a root's hives unusable (a warning naming the file);
  // a relative or empty location is a UsageError.
  void CheckRegistryLocation();

  std::unique_ptr<Output> out_;
  std::unique_ptr<platform::Platform> platform_;
  bool started_ = false;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CONTEXT_H_
