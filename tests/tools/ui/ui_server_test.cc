// The settings page's server over the real tool, run in this process: who
// gets in, what a change must carry, and that every answer is the tool's
// own document with its exit status as the HTTP status.
#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"
#include "ui/server.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

// Server, client and tool share this process, so an environment variable set in a test reaches the
// tool runs behind the server. SignIn fills cookie_ and page_token_; until then both are empty and
// the header helpers send empty values.
class UiServerTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    // The tests look for words in the tool's messages, which must not depend on the locale of the
    // machine.
    setenv("LC_ALL", "C", 1);
    cli::ui::ServerOptions options;
    options.global_args = {"--json", "--registry", registry()};
    // The arguments go on as they come and nothing is added here: the global ones are given to the
    // server in the options.
    options.runner = [](const std::vector<std::string>& args) {
      cli::ToolRun run = cli::RunTool(args);
      return cli::ui::ToolAnswer{run.exit_code, run.out, run.err};
    };
    server_ = std::make_unique<cli::ui::Server>(options);
    std::string error;
    // The port is read only after Bind has succeeded; host_, the client and first_ are all built
    // from it. A failure here ends SetUp, and the test body is then not run.
    ASSERT_TRUE(server_->Bind(&error)) << error;
    server_->Start();
    port_ = server_->port();
    host_ = "127.0.0.1:" + std::to_string(port_);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    first_ = server_->FirstAddress().substr(("http://" + host_).size());
  }

  void TearDown() override {
    // The client goes before the server it is connected to, and the server before the base fixture
    // cleans up what its runs use.
    client_.reset();
    server_.reset();
    // A fatal assertion can leave a test between setting this and clearing it, and the next test
    // in the process would inherit it.
    unsetenv("DEZODI_MACHINE_HIVE_READONLY");
    CliTest::TearDown();
  }

  // The first load: the token for the cookie, then the page for its token.
  void SignIn() {
    // The client does not follow redirects by default, so the 303 itself arrives here with the
    // cookie it sets.
    auto res = client_->Get(first_.c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 303);
    std::string set_cookie = res->get_header_value("Set-Cookie");
    EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos) << set_cookie;
    EXPECT_NE(set_cookie.find("SameSite=Strict"), std::string::npos) << set_cookie;
    // Only "name=value" goes back in a Cookie header; the attributes start at the first semicolon.
    cookie_ = set_cookie.substr(0, set_cookie.find(';'));
    res = client_->Get("/", Headers());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const std::string mark = "name=\"dezodi-page-token\" content=\"";
    size_t at = res->body.find(mark);
    ASSERT_NE(at, std::string::npos);
    // The token is cut by its length, not at the closing quote, so 64 must stay the length the
    // page's token has.
    page_token_ = res->body.substr(at + mark.size(), 64);
  }

  httplib::Headers Headers() const { return {{"Cookie", cookie_}}; }
  // What the page sends with a change.
  httplib::Headers ChangeHeaders() const {
    return {{"Cookie", cookie_}, {"Origin", "http://" + host_}, {"X-Dezodi-Token", page_token_}};
  }

  httplib::Result Post(const std::string& path, const std::string& body,
                       const httplib::Headers& headers) {
    // This sends JSON as the content type in every case; tests of other types call the client
    // directly.
    return client_->Post(path.c_str(), headers, body, "application/json");
  }

  // The tool's own answer, as the page's API must give it.
  cli::ToolRun Tool(std::vector<std::string> args) {
    // These are the same global arguments the server was given, so both sides work on one registry
    // and their documents can be compared byte for byte.
    args.insert(args.begin(), {"--json", "--registry", registry()});
    return cli::RunTool(args);
  }

  std::unique_ptr<cli::ui::Server> server_;
  std::unique_ptr<httplib::Client> client_;
  int port_ = 0;
  std::string host_;
  std::string first_;
  std::string cookie_;
  std::string page_token_;
};

// The refused requests come before SignIn on purpose: since SignIn still succeeds, the wrong token
// "0123" has not used up the real one.
TEST_F(UiServerTest, NothingWithoutTheTokenAndTheTokenOnlyOnce) {
  auto res = client_->Get("/api/schemes");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  EXPECT_NE(res->body.find("token"), std::string::npos) << res->body;
  res = client_->Get("/?token=0123");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  res = client_->Get("/app.js");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  SignIn();
  res = client_->Get("/api/schemes", Headers());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The printed address has done its work: a second browser gets nothing.
  res = client_->Get(first_.c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  // The cookie's name contains the port. Here the name is right and only the value is wrong.
  res = client_->Get("/api/schemes", {{"Cookie", "dezodi_ui_" + std::to_string(port_) + "=00"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
}

TEST_F(UiServerTest, AnotherHostNameIsRefused) {
  SignIn();
  for (const std::string& host :
       {"evil.example:" + std::to_string(port_), "localhost:" + std::to_string(port_),
        std::string("127.0.0.1:1"), std::string("127.0.0.1")}) {
    httplib::Headers headers = Headers();
    // httplib adds a Host header of its own only if the request has none, so this one replaces it
    // while the connection still goes to 127.0.0.1.
    headers.emplace("Host", host);
    auto res = client_->Get("/api/schemes", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << host;
    EXPECT_EQ(res->body.find("\"schemes\""), std::string::npos) << host;
  }
  // So is a rebound name's first load, token and all.
  httplib::Client fresh("127.0.0.1", port_);
  auto res = fresh.Get(first_.c_str(), {{"Host", "evil.example:" + std::to_string(port_)}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
}

// The body is valid throughout, as the last request proves, so only the headers can explain a
// refusal. The status document is taken before and after the refused requests to show that none of
// them stored anything.
TEST_F(UiServerTest, AChangeMustComeFromThePageWithItsToken) {
  SignIn();
  const std::string before = client_->Get("/api/status?scheme=0", Headers())->body;
  const std::string body = R"({"scheme":0,"id":1,"ac":60,"dc":60})";
  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"another origin",
       {{"Cookie", cookie_}, {"Origin", "http://evil.example"}, {"X-Dezodi-Token", page_token_}},
       403},
      {"no origin nor referer", {{"Cookie", cookie_}, {"X-Dezodi-Token", page_token_}}, 403},
      {"a referer elsewhere",
       {{"Cookie", cookie_}, {"Referer", "http://evil.example/"}, {"X-Dezodi-Token", page_token_}},
       403},
      {"no page token", {{"Cookie", cookie_}, {"Origin", "http://" + host_}}, 403},
      {"a wrong page token",
       {{"Cookie", cookie_}, {"Origin", "http://" + host_}, {"X-Dezodi-Token", "00"}},
       403},
      {"no cookie", {{"Origin", "http://" + host_}, {"X-Dezodi-Token", page_token_}}, 403},
  };
  for (const Case& c : cases) {
    auto res = Post("/api/set", body, c.headers);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
  }
  // The headers are the page's own and the text is valid JSON; the declared type alone leads to
  // 415. A plain form can send both of the types tried here without a script.
  auto res = client_->Post("/api/set", ChangeHeaders(), body, "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 415);
  res = client_->Post("/api/set", ChangeHeaders(), "scheme=0&id=1",
                      "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 415);
  EXPECT_EQ(client_->Get("/api/status?scheme=0", Headers())->body, before);
  // The same change with the page's headers goes through.
  res = Post("/api/set", body, ChangeHeaders());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_NE(client_->Get("/api/status?scheme=0", Headers())->body, before);
}

TEST_F(UiServerTest, BadBodiesStoreNothing) {
  SignIn();
  const std::string before = client_->Get("/api/status?scheme=0", Headers())->body;
  // The stored file is compared as well as the status document, so a write that the status does
  // not show is noticed too.
  const std::string user_hive = ReadWholeFile(std::filesystem::path(registry()) / "user.hive");
  struct Case {
    const char* what;
    std::string body;
    int status;
    const char* says;  // in the answer's errors
  } cases[] = {
      {"oversize", std::string(cli::ui::kMaxBodyBytes + 1, ' '), 413, nullptr},
      {"malformed", R"({"scheme":0,"id":1,"ac":60)", 400, "not JSON"},
      {"not an object", "[0,1,60]", 400, "object"},
      {"a text for a number", R"({"scheme":0,"id":1,"ac":"--apply"})", 400, "integer"},
      {"unknown field", R"({"scheme":0,"id":1,"ac":60,"registry":"/tmp"})", 400, "unknown field"},
      {"unknown function", R"({"scheme":0,"id":9999,"ac":60,"dc":60})", 400, "9999"},
      {"unknown scheme", R"({"scheme":77,"id":1,"ac":60,"dc":60})", 400, "77"},
      {"no such choice", R"({"scheme":0,"id":1,"ac":61,"dc":60})", 400, "61"},
      {"too few values", R"({"scheme":0,"id":1,"ac":60})", 400, nullptr},
  };
  // The malformed body, the array, the text for a number and the unknown field are refused while
  // the request is turned into arguments. The later rows get through that step, since 9999 and 77
  // are integers within range, and are refused by the tool. The page sees one form for both:
  // status 400 and a document with "exit" 2 and its errors.
  for (const Case& c : cases) {
    auto res = Post("/api/set", c.body, ChangeHeaders());
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    // Only the status is checked for the oversize body, which is one byte over the limit.
    if (c.status == 400) {
      json doc = json::parse(res->body, nullptr, false);
      ASSERT_TRUE(doc.is_object()) << c.what << ": " << res->body;
      EXPECT_EQ(doc["exit"], 2) << c.what;
      ASSERT_FALSE(doc["errors"].empty()) << c.what;
      if (c.says) {
        EXPECT_NE(doc["errors"][0].get<std::string>().find(c.says), std::string::npos)
            << c.what << ": " << res->body;
      }
    }
  }
  EXPECT_EQ(client_->Get("/api/status?scheme=0", Headers())->body, before);
  EXPECT_EQ(ReadWholeFile(std::filesystem::path(registry()) / "user.hive"), user_hive);
  auto res = Post("/api/delete-stored", "{}", ChangeHeaders());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
}

// The expected text comes from running the tool directly. The arguments may be written
// differently, "show 1 --scheme 0" here and "show --scheme=0 -- 1" from the request, but the
// documents must be identical.
TEST_F(UiServerTest, ReadsAreTheToolsDocuments) {
  SignIn();
  struct Case {
    const char* path;
    std::vector<std::string> args;
  } cases[] = {
      {"/api/schemes", {"schemes"}},
      {"/api/status?scheme=1", {"status", "--scheme", "1"}},
      {"/api/status", {"status"}},
      {"/api/show?scheme=0&id=1", {"show", "1", "--scheme", "0"}},
      {"/api/diff?scheme=2", {"diff", "--scheme", "2"}},
      {"/api/commands?scheme=0", {"commands", "--scheme", "0"}},
      {"/api/status?scheme=77", {"status", "--scheme", "77"}},
  };
  for (const Case& c : cases) {
    auto res = client_->Get(c.path, Headers());
    ASSERT_TRUE(res) << c.path;
    cli::ToolRun run = Tool(c.args);
    // Scheme 77 is a usage error, so 400 is right for it; a run that ended with 1 would be
    // answered with 409 and fail here.
    EXPECT_EQ(res->status, run.exit_code == 0 ? 200 : 400) << c.path;
    EXPECT_EQ(res->body, run.out) << c.path;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
  }
  // Without an id the request is refused before there is a command to run, unlike the unknown name
  // "reg" below, which is 404.
  auto res = client_->Get("/api/show?scheme=0", Headers());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  res = client_->Get("/api/reg", Headers());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
}

// The steps build on each other: the set leaves a pending change, the first apply is refused, and
// the same apply succeeds once the store can be written. The refusal must therefore leave the
// pending change in place.
TEST_F(UiServerTest, ChangesAreTheToolsCommandsAndARefusalIsAConflict) {
  SignIn();
  auto res = Post("/api/set", R"({"scheme":0,"id":1,"ac":900,"dc":120})", ChangeHeaders());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(json::parse(res->body)["pending"], true);
  // The machine-wide store refuses: the tool's message, and 409.
  setenv("DEZODI_MACHINE_HIVE_READONLY", "1", 1);
  res = Post("/api/apply", R"({"scheme":0})", ChangeHeaders());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 409) << res->body;
  json doc = json::parse(res->body);
  EXPECT_EQ(doc["exit"], 1);
  ASSERT_FALSE(doc["errors"].empty());
  EXPECT_NE(doc["errors"][0].get<std::string>().find("machine-wide store"), std::string::npos);
  unsetenv("DEZODI_MACHINE_HIVE_READONLY");
  res = Post("/api/apply", R"({"scheme":0})", ChangeHeaders());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  json records = json::parse(Tool({"commands", "--scheme", "0"}).out)["commands"];
  ASSERT_FALSE(records.empty());
  // The 900 is the "ac" value stored by the set above, now seen in the first command record.
  EXPECT_EQ(records[0]["param0"], 900) << records.dump();
  res = Post("/api/reset", R"({"scheme":0,"all":true})", ChangeHeaders());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  res = Post("/api/set-active", R"({"scheme":2})", ChangeHeaders());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  // The active scheme is read from the tool directly, not from the answer to the change.
  EXPECT_EQ(json::parse(Tool({"schemes"}).out)["active"], 2);
}

}  // namespace
}  // namespace dezodi::testing
