// ui's options and help, the same in the dezodi program and in the
// settings page's helper, so that both read a command line alike.
#include "ui/ui_command.h"

#include <memory>

namespace dezodi::cli {

void AddUiCommand(CommandApp& app, Context& ctx, const std::vector<std::string>& args) {
  auto options = std::make_shared<UiOptions>();
  auto* command = app.add_subcommand(
      "ui",
      "The settings page in a browser, served on this machine only (127.0.0.1) until Ctrl-C; "
      "its changes are set, apply, reset and set-active");
  command->add_option("--port", options->port, "Port to listen on (default: a free one)")
      ->type_name("N")
      ->range(0, 65535);
  command->add_flag("--no-open", options->no_open,
                    "Print the address only; do not open the default browser");
  command->callback([&ctx, options, args] { RunUi(ctx, *options, args); });
}

}  // namespace dezodi::cli
