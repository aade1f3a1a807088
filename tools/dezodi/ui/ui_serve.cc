// ui where the page is served: in the settings page's helper, and in the
// in-process tests over RunTool.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/run_tool.h"
#include "core/core.h"
#include "ui/server.h"
#include "ui/ui_command.h"

namespace dezodi::cli {
namespace {

volatile std::sig_atomic_t stop_requested = 0;

extern "C" void RequestStop(int) { stop_requested = 1; }

// SIGINT and SIGTERM end the wait; the old handlers come back after it.
class StopSignals {
 public:
  StopSignals() {
    stop_requested = 0;
    old_int_ = std::signal(SIGINT, RequestStop);
    old_term_ = std::signal(SIGTERM, RequestStop);
  }
  ~StopSignals() {
    std::signal(SIGINT, old_int_);
    std::signal(SIGTERM, old_term_);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void (*old_int_)(int);
  void (*old_term_)(int);
};

std::string Absolute(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(path), error);
  return error ? path : absolute.u8string();
}

}  // namespace

void RunUi(Context& ctx, const UiOptions& options, const std::vector<std::string>&) {
  Output& out = ctx.out();
  out.doc()["command"] = "ui";
  ctx.StartLibrary();
  const std::string tool_language = CurrentLanguage(ctx);

  ui::ServerOptions server_options;
  server_options.port = static_cast<int>(options.port);
  server_options.language = ui::PageLanguage(tool_language);
  // Each request runs the tool as this command line would, with its
  // registry and data directory.
  server_options.global_args = {"--json"};
  if (!ctx.registry_dir.empty())
    server_options.global_args.insert(server_options.global_args.end(),
                                      {"--registry", Absolute(ctx.registry_dir)});
  if (!ctx.data_dir.empty())
    server_options.global_args.insert(server_options.global_args.end(),
                                      {"--data", Absolute(ctx.data_dir)});
  server_options.runner = [](const std::vector<std::string>& args) {
    ToolRun run = RunTool(args);
    return ui::ToolAnswer{run.exit_code, std::move(run.out), std::move(run.err)};
  };

  ui::Server server(std::move(server_options));
  std::string error;
  if (!server.Bind(&error)) {
    out.Fail(error);
    return;
  }
  StopSignals signals;
  server.Start();
  const std::string address = server.FirstAddress();
  out.doc()["address"] = address;
  // The address is the key to the page: standard output only, which this
  // user alone reads. In --json mode the document comes at the end.
  std::ostream& shown = out.json_mode() ? out.error_stream() : out.text();
  shown << "Settings page: " << address << "\n"
        << "It answers on this machine only; Ctrl-C stops it.\n"
        << std::flush;
  ui::Browser browser;
  if (!options.no_open && !browser.Open(address, &error))
    out.Warn(error + "; open the address above in a browser");
  while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.Stop();
  shown << "Settings page stopped.\n" << std::flush;
}

namespace ui {

std::string PageLanguage(const std::string& tool_language) {
  static const char* const kLanguages[] = {"en-US", "de-DE", "ja-JP"};
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
  };
  const std::string wanted = lower(tool_language);
  for (const char* language : kLanguages) {
    if (lower(language) == wanted) return language;
  }
  const std::string first = wanted.substr(0, wanted.find_first_of("-_"));
  for (const char* language : kLanguages) {
    if (lower(language).substr(0, 3) == first + "-") return language;
  }
  return "en-US";
}

}  // namespace ui
}  // namespace dezodi::cli
