// The settings page's API in terms of the tool: each endpoint is one
// command line of `dezodi --json`, built only from checked numbers and
// known words, so no request can add an option of its own. The tool's
// answer is the response; its exit status gives the HTTP status.
#ifndef DEZODI_TOOLS_DEZODI_UI_API_H_
#define DEZODI_TOOLS_DEZODI_UI_API_H_

#include <map>
#include <string>
#include <vector>

namespace dezodi::cli::ui {

// A request turned into the tool's arguments (after the global options),
// or why it cannot be: `refusal` then says what is wrong with it.
struct ToolCall {
  std::vector<std::string> args;
  std::string refusal;
  // The command the endpoint stands for, to name it in a refusal.
  std::string command;
};

// GET /api/NAME with query parameters: schemes, status, show, diff, commands.
// An unknown NAME leaves `command` empty.
ToolCall ReadingCall(const std::string& name, const std::multimap<std::string, std::string>& query);

// POST /api/NAME with a JSON object: set, apply, reset, set-active.
ToolCall WritingCall(const std::string& name, const std::string& body);

// The tool's exit status as an HTTP status: 0 success 200, 2 usage error
// 400, any other (a store refused, was busy or failed) 409.
int HttpStatusOf(int exit_code);

// A document shaped as the tool's own for a request refused before the
// tool ran (exit 2, the usage error).
std::string RefusalDocument(const std::string& command, const std::string& message);

}  // namespace dezodi::cli::ui

#endif  // DEZODI_TOOLS_DEZODI_UI_API_H_
