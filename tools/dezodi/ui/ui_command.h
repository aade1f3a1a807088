// ui: the settings page, served on this machine until Ctrl-C.
#ifndef DEZODI_TOOLS_DEZODI_UI_UI_COMMAND_H_
#define DEZODI_TOOLS_DEZODI_UI_UI_COMMAND_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/cli.h"
#include "core/core.h"

namespace dezodi::cli {

// `args` is the whole command line, the program's name first, as given.
void AddUiCommand(CommandApp& app, Context& context, const std::vector<std::string>& args);

struct UiOptions {
  uint32_t port = 0;
  bool no_open = false;
};

// What `ui` does once its options are read. The dezodi program hands the
// command line to its settings-page helper (ui_launch_posix.cc), so that
// only that program loads the HTTP server; the helper and the in-process
// tests serve the page (ui_serve.cc).
void RunUi(Context& ctx, const UiOptions& options, const std::vector<std::string>& args);

namespace ui {

// The page's language for the tool's: one the page has words for, by the
// whole name or else by its first part ("de-AT" gives "de-DE"); en-US
// otherwise.
std::string PageLanguage(const std::string& tool_language);

// Opens an address in the user's browser without putting it on a command
// line that other users could read; what it leaves for the browser is
// removed when it goes.
class Browser {
 public:
  Browser() = default;
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // False with *error when no browser could be started.
  bool Open(const std::string& address, std::string* error);

 private:
  std::string left_;
};

}  // namespace ui
}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_UI_UI_COMMAND_H_
