// ui in a build without the page's HTTP server: the command is there and
// says what the build lacks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/output.h"
#include "ui/ui_command.h"

namespace dezodi::cli {

void AddUiCommand(CommandApp& app, Context& ctx, const std::vector<std::string>&) {
  auto* command = app.add_subcommand("ui", "The settings page (not in this build)");
  // The same options as where the page exists, so a script's call fails
  // for the one reason.
  struct Options {
    uint32_t port = 0;
    bool no_open = false;
  };
  auto options = std::make_shared<Options>();
  command->add_option("--port", options->port, "Port to listen on")
      ->type_name("N")
      ->range(0, 65535);
  command->add_flag("--no-open", options->no_open, "Print the address only");
  command->callback([&ctx, options] {
    ctx.out().doc()["command"] = "ui";
    ctx.out().Fail(
        "this dezodi was built without the settings page's HTTP server (cpp-httplib); use the "
        "Linux build, or the commands the page runs: status, set, apply, reset, set-active");
  });
}

}  // namespace dezodi::cli
