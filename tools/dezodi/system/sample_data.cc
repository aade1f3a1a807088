#include "system/sample_data.h"

#include <filesystem>
#include <system_error>

namespace dezodi::cli {

std::string SampleImportCommand() {
  const std::string dir = ProgramDirectory();
  if (!dir.empty()) {
    // DEZODI_SAMPLES_FROM_TOOL: the sample's folder relative to the running
    // program's (the tool's or the settings page helper's),
    // as this build installs them.
    const std::filesystem::path sample = std::filesystem::u8path(dir) /
                                         std::filesystem::u8path(DEZODI_SAMPLES_FROM_TOOL) /
                                         "os-power.reg";
    std::error_code ec;
    if (std::filesystem::is_regular_file(sample, ec)) {
      const std::filesystem::path shown = std::filesystem::weakly_canonical(sample, ec);
      return "dezodi reg import " + (ec ? sample : shown).u8string();
    }
  }
  return "dezodi reg import samples/registry/os-power.reg, from the sources";
}

}  // namespace dezodi::cli
