/*
 * Serves the settings page and its JSON API over HTTP from two listeners, IPv4 and IPv6 loopback,
 * that share one State. A request passes Guard before routing; what gets through goes to ServePage
 * for a file or to RunTool, which hands arguments to the caller's runner and returns its output as
 * the response. One mutex covers the tokens and the session, another keeps tool runs apart. The
 * order is construct, Bind, Start, because request handling reads the port without a lock; Stop
 * ends the listener threads and also runs on destruction.
 */
#include "ui/server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "ui/api.h"
#include "ui/assets.h"
#include "ui/guard.h"

namespace dezodi::cli::ui {
namespace {

constexpr char kJsonType[] = "application/json; charset=utf-8";
constexpr char kTextType[] = "text/plain; charset=utf-8";
constexpr char kTokenHeader[] = "X-Dezodi-Token";

// Nothing but the page's own files and API: no inline script, no frames,
// no form posts, nothing from another host.
const httplib::Headers kDefaultHeaders = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "same-origin"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
     "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
};

void Refuse(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content("dezodi ui: " + message + "\n", kTextType);
}

}  // namespace

struct Server::State {
  ServerOptions options;
  httplib::Server v4;
  httplib::Server v6;
  bool has_v6 = false;
  int port = 0;
  std::vector<std::thread> threads;
  // Raised by the listener threads as they return and polled by Stop, hence atomic.
  std::atomic<size_t> threads_done{0};

  // The token of the first address, good once; then the session's cookie
  // and the header token of its page.
  std::mutex session_mutex;
  std::string first_token;
  bool first_token_used = false;
  std::string session;
  std::string page_token;

  // The tool runs one command at a time.
  std::mutex run_mutex;

  // Browsers don't separate cookies by port, so the port is in the name: on 8080 it is
  // dezodi_ui_8080, and two servers running at once keep their sessions apart.
  std::string CookieName() const { return "dezodi_ui_" + std::to_string(port); }

  httplib::Server::HandlerResponse Guard(const httplib::Request& req, httplib::Response& res);
  void Setup(httplib::Server& server);
  void RunTool(const ToolCall& call, httplib::Response& res);
  void ServePage(httplib::Response& res, const std::string& name);
};

httplib::Server::HandlerResponse Server::State::Guard(const httplib::Request& req,
                                                      httplib::Response& res) {
  using Handled = httplib::Server::HandlerResponse;
  const std::string host = req.get_header_value("Host");
  // The lookup above yields one value, so a request with several Host headers is refused rather
  // than judged by one of them.
  if (req.get_header_value_count("Host") != 1 || !IsOwnHost(host, port)) {
    Refuse(res, 403,
           "this page answers only at http://127.0.0.1:" + std::to_string(port) +
               "/ (the address dezodi ui printed)");
    return Handled::Handled;
  }
  // Held until Guard returns, so two requests with the first token can't both find it unused. It
  // is released before routing, which lets ServePage take the same mutex.
  std::lock_guard<std::mutex> lock(session_mutex);
  // Comes before the session check because the first visit has no cookie yet. The redirect then
  // brings the browser back to / with the cookie and without the token.
  if (req.path == "/" && req.has_param("token")) {
    if (first_token_used || !SameSecret(req.get_param_value("token"), first_token)) {
      Refuse(res, 403,
             "this address's token is wrong or was used already; run dezodi ui again for a new "
             "address");
      return Handled::Handled;
    }
    first_token_used = true;
    session = RandomToken(32);
    page_token = RandomToken(32);
    res.set_header("Set-Cookie",
                   CookieName() + "=" + session + "; Path=/; HttpOnly; SameSite=Strict");
    // Off the address bar and out of the history, the token has done its work.
    res.set_redirect("/", 303);
    return Handled::Handled;
  }
  // Until the first token is spent the session is empty, and an empty cookie value must not count
  // as a match for it.
  if (session.empty() ||
      !SameSecret(CookieValue(req.get_header_value("Cookie"), CookieName()), session)) {
    Refuse(res, 403,
           "no session: open the address with the token that dezodi ui printed (run it again for "
           "a new one)");
    return Handled::Handled;
  }
  if (req.method != "GET" && req.method != "HEAD") {
    // The expected origin is built from the Host checked above, so a page opened through either
    // loopback address is compared with its own.
    if (!FromOwnPage(req.get_header_value("Origin"), req.get_header_value("Referer"),
                     OriginOf(host))) {
      Refuse(res, 403, "a change must come from the settings page itself");
      return Handled::Handled;
    }
    if (!SameSecret(req.get_header_value(kTokenHeader), page_token)) {
      Refuse(res, 403, "the page's token is missing or old: reload the page");
      return Handled::Handled;
    }
    // An HTML form can't send this type, and a script on another origin needs a CORS preflight
    // before it can.
    if (!IsJsonType(req.get_header_value("Content-Type"))) {
      Refuse(res, 415, "a change is sent as application/json");
      return Handled::Handled;
    }
  }
  // Unhandled lets httplib go on to the routes; the Handled returns above end the request with the
  // response already filled in.
  return Handled::Unhandled;
}

// Turns a parsed call into a response: no command gives 404, a refusal gives 400, and only a call
// with neither problem reaches the runner.
void Server::State::RunTool(const ToolCall& call, httplib::Response& res) {
  if (call.command.empty()) {
    res.status = 404;
    res.set_content(RefusalDocument("", "no such API endpoint"), kJsonType);
    return;
  }
  if (!call.refusal.empty()) {
    res.status = 400;
    res.set_content(RefusalDocument(call.command, call.refusal), kJsonType);
    return;
  }
  // Global options go first: {"--json"} followed by a call's {"status"} runs as --json status.
  std::vector<std::string> args = options.global_args;
  args.insert(args.end(), call.args.begin(), call.args.end());
  ToolAnswer answer;
  {
    // Covers the run alone, so other workers can still serve files while one command is busy.
    std::lock_guard<std::mutex> lock(run_mutex);
    answer = options.runner(args);
  }
  res.status = HttpStatusOf(answer.exit_code);
  if (answer.out.empty()) {
    // --json always prints a document; should it not, say what the tool said.
    res.status = 500;
    res.set_content(RefusalDocument(call.command, "the tool printed no document: " + answer.err),
                    kJsonType);
    return;
  }
  res.set_content(answer.out, kJsonType);
}

void Server::State::ServePage(httplib::Response& res, const std::string& name) {
  const Asset* asset = FindAsset(name);
  if (!asset) {
    Refuse(res, 404, "no such file");
    return;
  }
  std::string body(asset->body);
  if (name == "index.html") {
    std::string token;
    {
      // Copied under the lock because Guard may be setting it on another worker; the replacing
      // below then needs no lock.
      std::lock_guard<std::mutex> lock(session_mutex);
      token = page_token;
    }
    // Both are hexadecimal or a language name of letters and hyphens.
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"{{LANGUAGE}}", options.language},
          {"{{PAGE_TOKEN}}", token}}) {
      // The search resumes where the value was put in, not after it, so it ends only because no
      // value contains its own mark.
      for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at))
        body.replace(at, mark.size(), value);
    }
  }
  res.set_content(body, std::string(asset->type));
}

void Server::State::Setup(httplib::Server& server) {
  server.new_task_queue = [] { return new httplib::ThreadPool(4); };
  server.set_payload_max_length(kMaxBodyBytes);
  server.set_default_headers(kDefaultHeaders);
  // A kept-alive connection holds its worker while idle, and there are four per listener, so idle
  // ones are dropped after two seconds.
  server.set_keep_alive_timeout(2);
  // Headers and body go out in separate writes: without this the body's
  // last segment can wait for a delayed acknowledgement (tens of ms).
  server.set_tcp_nodelay(true);
  server.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return Guard(req, res); });
  server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
    ServePage(res, "index.html");
  });
  server.Get(R"(/([a-z]+\.(?:js|css|svg)))",
             [this](const httplib::Request& req, httplib::Response& res) {
               ServePage(res, req.matches[1]);
             });
  // Guard asks a GET for the session but not for the origin or page token, so calls built here
  // must not change anything.
  server.Get(R"(/api/([a-z-]+))", [this](const httplib::Request& req, httplib::Response& res) {
    RunTool(ReadingCall(req.matches[1], req.params), res);
  });
  server.Post(R"(/api/([a-z-]+))", [this](const httplib::Request& req, httplib::Response& res) {
    RunTool(WritingCall(req.matches[1], req.body), res);
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(RefusalDocument("", "the server failed on this request"), kJsonType);
      });
}

// The handlers keep a pointer to State, which stays put on the heap. The port is still 0 here;
// they read it per request, after Bind has set it.
Server::Server(ServerOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  state_->first_token = RandomToken(32);
  state_->Setup(state_->v4);
  state_->Setup(state_->v6);
}

Server::~Server() { Stop(); }

bool Server::Bind(std::string* error) {
  State& s = *state_;
  if (s.options.port == 0) {
    s.port = s.v4.bind_to_any_port("127.0.0.1");
  } else {
    // A failed bind becomes -1, the value bind_to_any_port also gives, so one test below covers
    // both cases.
    s.port = s.v4.bind_to_port("127.0.0.1", s.options.port) ? s.options.port : -1;
  }
  if (s.port <= 0) {
    *error = s.options.port == 0
                 ? std::string("no free port on 127.0.0.1")
                 : "port " + std::to_string(s.options.port) +
                       " on 127.0.0.1 is taken or not allowed; choose another with --port, or "
                       "leave --port out for a free one";
    return false;
  }
  // ::1 is a bonus: a system without IPv6, or with the port taken there,
  // still has the page at 127.0.0.1.
  s.has_v6 = s.v6.bind_to_port("::1", s.port);
  return true;
}

void Server::Start() {
  State& s = *state_;
  // The thread refers to State, which must outlive it; the destructor's Stop joins it first.
  s.threads.emplace_back([&s] {
    s.v4.listen_after_bind();
    ++s.threads_done;
  });
  if (s.has_v6) {
    s.threads.emplace_back([&s] {
      s.v6.listen_after_bind();
      ++s.threads_done;
    });
  }
}

// With no threads, before Start or on a second call, 0 < 0 is false and nothing happens. With two,
// the loop repeats until both have counted themselves done.
void Server::Stop() {
  State& s = *state_;
  // A stop that comes before a thread is listening is lost: ask again
  // until every thread has returned.
  while (s.threads_done < s.threads.size()) {
    s.v4.stop();
    s.v6.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (std::thread& t : s.threads) t.join();
  s.threads.clear();
  // Reset together with the list, or a later Start and Stop would count the old threads as
  // finished.
  s.threads_done = 0;
}

int Server::port() const { return state_->port; }

// Meaningful only after a successful Bind, since the port is part of the address.
std::string Server::FirstAddress() const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + "/?token=" + state_->first_token;
}

}  // namespace dezodi::cli::ui
