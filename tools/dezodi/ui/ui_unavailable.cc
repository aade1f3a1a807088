// ui in a build without the page's HTTP server: the command is there and
// says what the build lacks.
#include "output/output.h"
#include "ui/ui_command.h"

namespace dezodi::cli {

void AddUiCommand(CLI::App& app, Context& ctx) {
  auto* command = app.add_subcommand("ui", "The settings page (not in this build)");
  command->allow_extras();
  command->callback([&ctx] {
    ctx.out().doc()["command"] = "ui";
    ctx.out().Fail(
        "this dezodi was built without the settings page's HTTP server (cpp-httplib); use the "
        "Linux build, or the commands the page runs: status, set, apply, reset, set-active");
  });
}

}  // namespace dezodi::cli
