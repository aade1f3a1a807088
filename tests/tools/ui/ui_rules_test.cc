// The settings page's rules that need no server: which Host, Origin and
// cookie pass, and how a request becomes the tool's arguments.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/api.h"
#include "ui/guard.h"
#include "ui/ui_command.h"

namespace dezodi::cli::ui {
namespace {

TEST(UiGuardTest, HostMustBeTheLoopbackAddressAndPort) {
  struct Case {
    const char* host;
    bool own;
  } cases[] = {
      {"127.0.0.1:8080", true},   {"[::1]:8080", true},           {"localhost:8080", false},
      {"127.0.0.1:80", false},    {"127.0.0.1", false},           {"evil.example:8080", false},
      {"127.0.0.1:8080x", false}, {"127.0.0.1.evil:8080", false}, {"", false},
      {":8080", false},           {"[::1]:18080", false},         {"0.0.0.0:8080", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOwnHost(c.host, 8080), c.own) << c.host;
}

TEST(UiGuardTest, ChangesComeOnlyFromThePagesOwnOrigin) {
  const std::string origin = "http://127.0.0.1:8080";
  struct Case {
    const char* origin_header;
    const char* referer;
    bool ok;
  } cases[] = {
      {"http://127.0.0.1:8080", "", true},
      {"http://127.0.0.1:8080", "http://evil.example/", true},  // Origin decides
      {"http://evil.example", "http://127.0.0.1:8080/", false},
      {"null", "", false},
      {"http://127.0.0.1:8081", "", false},
      {"", "http://127.0.0.1:8080/", true},
      {"", "http://127.0.0.1:8080/x?y", true},
      {"", "http://127.0.0.1:80800/", false},
      {"", "http://127.0.0.1:8080", false},
      {"", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FromOwnPage(c.origin_header, c.referer, origin), c.ok)
        << c.origin_header << " | " << c.referer;
}

TEST(UiGuardTest, CookiesSecretsAndContentTypes) {
  EXPECT_EQ(CookieValue("a=1; dezodi_ui_1=abc; b=2", "dezodi_ui_1"), "abc");
  // A cookie's name must match from its first character; one that is absent or has no "=" reads as
  // "".
  EXPECT_EQ(CookieValue("xdezodi_ui_1=abc", "dezodi_ui_1"), "");
  EXPECT_EQ(CookieValue("dezodi_ui_1", "dezodi_ui_1"), "");
  EXPECT_EQ(CookieValue("", "dezodi_ui_1"), "");
  EXPECT_TRUE(SameSecret("abc", "abc"));
  EXPECT_FALSE(SameSecret("abc", "abd"));
  EXPECT_FALSE(SameSecret("abc", "abcd"));
  // Two empty secrets do not match. CookieValue gives "" for a cookie that is not there, so
  // equality here would let a missing cookie pass against a secret not yet set.
  EXPECT_FALSE(SameSecret("", ""));
  EXPECT_TRUE(IsJsonType("application/json"));
  // The media type is compared without regard to case and its parameters are ignored, but it must
  // end where the name ends: "application/jsonx" fails.
  EXPECT_TRUE(IsJsonType("Application/JSON; charset=utf-8"));
  EXPECT_FALSE(IsJsonType("text/plain"));
  EXPECT_FALSE(IsJsonType("application/x-www-form-urlencoded"));
  EXPECT_FALSE(IsJsonType("application/jsonx"));
  // The argument counts bytes and each becomes two lowercase hex digits, so 32 gives 64
  // characters. A second call must give another token.
  const std::string token = RandomToken(32);
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(token, RandomToken(32));
}

using Args = std::vector<std::string>;

TEST(UiApiTest, ReadingRequestsBecomeTheToolsCommands) {
  struct Case {
    const char* name;
    // A multimap, so that a field given twice can be told from one given once; the row with scheme
    // 1 and scheme 2 is refused rather than one of them picked.
    std::multimap<std::string, std::string> query;
    Args args;  // empty: refused
  } cases[] = {
      {"schemes", {}, {"schemes"}},
      {"status", {}, {"status"}},
      {"status", {{"scheme", "2"}}, {"status", "--scheme=2"}},
      {"status", {{"scheme", "-1"}}, {"status", "--scheme=-1"}},
      {"diff", {{"scheme", "0"}}, {"diff", "--scheme=0"}},
      {"commands", {{"scheme", "3"}}, {"commands", "--scheme=3"}},
      {"show", {{"scheme", "0"}, {"id", "4294967295"}}, {"show", "--scheme=0", "--", "4294967295"}},
      {"show", {{"scheme", "0"}}, {}},                // no id
      {"show", {{"id", "-4"}}, {}},                   // ids are unsigned
      {"status", {{"scheme", "2147483648"}}, {}},     // beyond int32
      {"status", {{"scheme", "--all-schemes"}}, {}},  // no option through
      {"status", {{"scheme", "1 2"}}, {}},
      {"status", {{"scheme", ""}}, {}},
      {"status", {{"scheme", "1"}, {"scheme", "2"}}, {}},
      {"status", {{"all", "1"}}, {}},  // unknown field
      {"schemes", {{"scheme", "1"}}, {}},
  };
  for (const Case& c : cases) {
    // The scheme is joined to its option, as in "--scheme=-1", and the id follows "--", so neither
    // value can be read as an option of its own. A refused call still carries its command's name
    // but no arguments, so there is nothing half-built to run.
    ToolCall call = ReadingCall(c.name, c.query);
    EXPECT_EQ(call.command, c.name);
    if (c.args.empty()) {
      EXPECT_FALSE(call.refusal.empty()) << c.name;
      EXPECT_TRUE(call.args.empty());
    } else {
      EXPECT_EQ(call.refusal, "") << c.name;
      EXPECT_EQ(call.args, c.args) << c.name;
    }
  }
  // An empty command means that the name is no reading request. "set" is one of the tool's
  // commands, but it changes something and must not be reachable this way.
  EXPECT_EQ(ReadingCall("reg", {}).command, "");
  EXPECT_EQ(ReadingCall("set", {}).command, "");
}

// Numbers must be JSON integers within range: 4294967295 is the largest unsigned 32-bit value and
// passes, one more is refused. A missing "dc" is no refusal at this stage, it only leaves the
// argument list one value shorter. For "reset", either an id or "all" with the value true must be
// given, never both.
TEST(UiApiTest, ChangesBecomeTheToolsCommands) {
  struct Case {
    const char* name;
    const char* body;
    Args args;  // empty: refused
  } cases[] = {
      {"set", R"({"scheme":1,"id":4,"ac":60,"dc":0})", {"set", "--scheme=1", "--", "4", "60", "0"}},
      {"set", R"({"scheme":-3,"id":15,"ac":1})", {"set", "--scheme=-3", "--", "15", "1"}},
      {"set",
       R"({"scheme":1,"id":4,"ac":4294967295})",
       {"set", "--scheme=1", "--", "4", "4294967295"}},
      {"set", R"({"scheme":1,"id":4,"ac":4294967296})", {}},
      {"set", R"({"scheme":1,"id":4,"ac":-1})", {}},
      {"set", R"({"scheme":1,"id":4,"ac":1.5})", {}},
      {"set", R"({"scheme":1,"id":4,"ac":"60"})", {}},
      {"set", R"({"scheme":1,"id":4,"ac":true})", {}},
      {"set", R"({"scheme":1,"id":"--apply","ac":1})", {}},
      {"set", R"({"id":4,"ac":1})", {}},  // a change names its scheme
      {"set", R"({"scheme":1,"id":4,"ac":1,"apply":true})", {}},
      {"set", R"([1,4,60])", {}},
      {"set", R"({"scheme":1,"id":4,"ac":60)", {}},
      {"set", "", {}},
      {"apply", R"({"scheme":2})", {"apply", "--scheme=2"}},
      {"apply", R"({})", {}},
      {"reset", R"({"scheme":0,"id":7})", {"reset", "--scheme=0", "--", "7"}},
      {"reset", R"({"scheme":0,"all":true})", {"reset", "--scheme=0", "--all"}},
      {"reset", R"({"scheme":0})", {}},
      {"reset", R"({"scheme":0,"id":7,"all":true})", {}},
      {"reset", R"({"scheme":0,"all":false})", {}},
      {"reset", R"({"scheme":0,"all":1})", {}},
      {"set-active", R"({"scheme":2})", {"set-active", "--", "2"}},
      {"set-active", R"({"scheme":-1})", {"set-active", "--", "-1"}},
      {"set-active", R"({"scheme":null})", {}},
  };
  for (const Case& c : cases) {
    // The scheme of "set-active" is a positional argument, so -1 needs the "--" before it just as
    // ids do.
    ToolCall call = WritingCall(c.name, c.body);
    EXPECT_EQ(call.command, c.name);
    if (c.args.empty()) {
      EXPECT_FALSE(call.refusal.empty()) << c.name << " " << c.body;
      EXPECT_TRUE(call.args.empty()) << c.body;
    } else {
      EXPECT_EQ(call.refusal, "") << c.name << " " << c.body;
      EXPECT_EQ(call.args, c.args) << c.body;
    }
  }
  // The reverse of the check on ReadingCall: "status" only reads, so WritingCall does not know it.
  EXPECT_EQ(WritingCall("delete-stored", "{}").command, "");
  EXPECT_EQ(WritingCall("status", "{}").command, "");
}

// A usage error (2) becomes 400 and a refusal by the tool (1) becomes 409. A language without a
// page of its own falls back to the page of the same primary language, so "de-AT" gives "de-DE",
// and otherwise to "en-US", also when it is empty.
TEST(UiApiTest, ExitStatusAndLanguage) {
  EXPECT_EQ(HttpStatusOf(0), 200);
  EXPECT_EQ(HttpStatusOf(2), 400);
  EXPECT_EQ(HttpStatusOf(1), 409);
  struct Case {
    const char* tool;
    const char* page;
  } cases[] = {{"en-US", "en-US"}, {"de-DE", "de-DE"}, {"ja-JP", "ja-JP"}, {"de-AT", "de-DE"},
               {"ja", "ja-JP"},    {"fr-FR", "en-US"}, {"", "en-US"},      {"DE-de", "de-DE"}};
  for (const Case& c : cases) EXPECT_EQ(PageLanguage(c.tool), c.page) << c.tool;
}

}  // namespace
}  // namespace dezodi::cli::ui
