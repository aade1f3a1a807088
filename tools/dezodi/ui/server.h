// The settings page's server: the page's files and the API, on the
// loopback address only, behind a one-time token and a session cookie.
// Every API answer is a document of the tool, run in this process one
// command at a time.
#ifndef DEZODI_TOOLS_DEZODI_UI_SERVER_H_
#define DEZODI_TOOLS_DEZODI_UI_SERVER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dezodi::cli::ui {

// One run of the tool: what `dezodi ARGS...` would exit with and print.
struct ToolAnswer {
  int exit_code = 0;
  std::string out;
  std::string err;
};
using ToolRunner = std::function<ToolAnswer(const std::vector<std::string>& args)>;

// The most a request body may hold.
constexpr size_t kMaxBodyBytes = 64 * 1024;

struct ServerOptions {
  // 0: a free port, chosen by the system.
  int port = 0;
  // The page's language ("de-DE"); words it has none for are in en-US.
  std::string language = "en-US";
  // Put before every command: --json and the global options the tool was
  // started with (--registry DIR, --data DIR).
  std::vector<std::string> global_args;
  // Runs the tool; called one request at a time.
  ToolRunner runner;
};

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 and, where the system has it, ::1 on the same port.
  // False with *error saying what to do when the port cannot be had.
  bool Bind(std::string* error);
  // Serves on threads of its own until Stop.
  void Start();
  void Stop();

  int port() const;
  // The address to open first: it carries the one-time token.
  std::string FirstAddress() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace dezodi::cli::ui

#endif  // DEZODI_TOOLS_DEZODI_UI_SERVER_H_
