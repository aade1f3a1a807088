// ui in the dezodi program: the settings page's helper (dezodi-ui) takes
// over this process with the same command line. Only the helper links the
// HTTP server and what it pulls in (TLS, compression), so no other
// command pays for them at start.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "system/sample_data.h"
#include "ui/ui_command.h"

extern char** environ;

namespace dezodi::cli {
namespace {

constexpr char kHelperName[] = "dezodi-ui";

// The helper as this build installs it relative to the program
// (DEZODI_UI_HELPER_FROM_TOOL), else beside it as in the build tree. Only
// the program's own directory is asked, never the PATH.
std::vector<std::string> HelperCandidates(const std::string& program_dir) {
  return {program_dir + "/" + DEZODI_UI_HELPER_FROM_TOOL + "/" + kHelperName,
          program_dir + "/" + kHelperName};
}

}  // namespace

void RunUi(Context& ctx, const UiOptions&, const std::vector<std::string>& args) {
  Output& out = ctx.out();
  out.doc()["command"] = "ui";
  const std::string program_dir = ProgramDirectory();
  if (program_dir.empty()) {
    out.Fail(
        "cannot find the settings page's program: this program's own path is unknown; use the "
        "commands the page runs: status, set, apply, reset, set-active");
    return;
  }
  const std::vector<std::string> candidates = HelperCandidates(program_dir);
  const std::string* helper = nullptr;
  for (const std::string& candidate : candidates) {
    if (access(candidate.c_str(), X_OK) == 0) {
      helper = &candidate;
      break;
    }
  }
  if (!helper) {
    out.Fail("the settings page's program is missing (" + candidates.front() +
             "): reinstall the dezodi package, or use the commands the page runs: status, set, "
             "apply, reset, set-active");
    return;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(helper->c_str()));
  for (size_t i = 1; i < args.size(); ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
  argv.push_back(nullptr);
  // Whatever this process has written so far must not be lost with it.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  execve(helper->c_str(), argv.data(), environ);
  out.Fail("cannot start the settings page's program " + *helper + ": " + std::strerror(errno) +
           "; reinstall the dezodi package, or use the commands the page runs: status, set, "
           "apply, reset, set-active");
}

}  // namespace dezodi::cli
