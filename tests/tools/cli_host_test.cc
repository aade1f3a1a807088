// What the tool promises its user: a look stores nothing, one step applies,
// schemes are known, and every run answers in one shape.
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

using nlohmann::json;

// Each argument is followed by a space and none is quoted, so "15 minutes" reads as two words. The
// text only labels traces and failures; it is not meant to be split again. No arguments give an
// empty text.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& a : args) text += a + " ";
  return text;
}

// The record of function 1 (AC, then DC) and of function 7 in a list.
json RecordWithId(const json& records, uint32_t id, size_t nth = 0) {
  // A record without "id" breaks the precondition here: reading a missing key of a const json
  // object is undefined.
  for (const auto& r : records) {
    // `nth` counts down on matching records only, since && reaches it after the id has matched.
    // With nth = 1 the first match sees 1 and leaves 0, and the second match sees 0 and is
    // returned.
    if (r["id"] == id && nth-- == 0) return r;
  }
  // Too few matches give null. A field read from that null is null too, so the caller's comparison
  // with a number fails as an ordinary expectation and does not throw.
  return nullptr;
}

// Every reading command, on a registry where values are pending and no
// list is stored machine-wide (where the library's requests would store the
// defaults or a generated list), and on one where nothing is stored at all.
TEST_F(CliTest, ReadingCommandsStoreNothing) {
  // Both loops below run this table, so a new reading command needs one row here to be checked on
  // both registries.
  const std::vector<std::vector<std::string>> kReading = {
      {"functions"},
      {"functions", "--scheme", "0"},
      {"show", "1"},
      {"show", "7", "--scheme", "2"},
      {"get", "1"},
      {"get", "1", "--user"},
      {"get", "5", "--scheme", "1"},
      {"defaults", "1", "--scheme", "2"},
      {"commands"},
      {"commands", "--scheme", "2"},
      {"commands", "--user"},
      {"commands", "--scheme", "9", "--force"},
      {"active-scheme"},
      {"schemes"},
      {"status"},
      {"status", "--scheme", "1"},
      {"reg", "export", "HKEY_CURRENT_USER"},
      {"ini", SamplePath("data/data.ini"), "Function1", "ACLabel3"},
      {"check"},
  };
  // Without --apply the values stay pending: 15 minutes is 900 and 2 minutes is 120, the numbers
  // looked for after the copy. The snapshot has to come after both preparing runs, or their own
  // writes would count as a change.
  ASSERT_EQ(Run({"set", "1", "--scheme", "0", "15 minutes", "2 minutes"}).code, 0);
  ASSERT_EQ(Run({"create-commands", "--scheme", "0", "--user"}).code, 0);
  const std::string pending = Snapshot();
  for (const auto& args : kReading) {
    SCOPED_TRACE(Joined(args));
    CliResult r = Run(args);
    // No particular status is asked for, only that it is not -1, the value a CliResult starts
    // with.
    EXPECT_NE(r.code, -1) << r;
    // Compared after each command, so that the trace names the one that stored something. On POSIX
    // the hive files' bytes are part of it, so a rewrite that leaves the exported values alike
    // shows as well.
    EXPECT_EQ(pending, Snapshot());
  }
  // The look did not replace the user's list: the copy carries their values.
  ASSERT_EQ(Run({"update-machine", "--scheme", "0"}).code, 0);
  json doc = RunJson({"commands"});
  EXPECT_EQ(RecordWithId(doc["commands"], 4097, 0)["param0"], 900);
  EXPECT_EQ(RecordWithId(doc["commands"], 4097, 1)["param0"], 120);
  EXPECT_EQ(RunJson({"get", "1"})["values"], json({900, 120}));

  // Clears the registry as Reseed does but imports no sample, so the commands meet a registry
  // without even the sample's schemes.
  ResetRegistry();
  std::filesystem::remove_all(registry());
  std::filesystem::create_directories(registry());
  const std::string empty = Snapshot();
  for (const auto& args : kReading) {
    SCOPED_TRACE("empty registry: " + Joined(args));
    // The exit status is left unchecked, because this loop asks only whether something was stored,
    // not whether the command found an answer.
    Run(args);
    EXPECT_EQ(empty, Snapshot());
  }
  Run({"commands", "--scheme", "0", "--force"});
  EXPECT_EQ(empty, Snapshot());
}

// apply makes the user's values the host's, for a per-scheme function (1)
// and for one whose values are common to all schemes (7).
TEST_F(CliTest, ApplyGivesTheHostTheValuesSet) {
  ASSERT_EQ(Run({"set", "1", "15 minutes", "2 minutes"}).code, 0);
  // Set under scheme 2 although scheme 0 is the one applied: the value must still reach the host,
  // and the read under scheme 0 below must give it.
  ASSERT_EQ(Run({"set", "7", "--scheme", "2", "off"}).code, 0);
  json before = RunJson({"commands"});
  EXPECT_EQ(RecordWithId(before["commands"], 4097)["param0"], 600);  // not yet the host's
  // Taken before apply, while the user's list still differs from the host's. The comparisons below
  // then show that the host got exactly this list, both in apply's own answer and in a later run.
  json promised = RunJson({"commands", "--user"});

  json applied = RunJson({"apply"});
  EXPECT_EQ(applied["scheme"], 0);
  EXPECT_EQ(applied["source"], "stored machine-wide");
  EXPECT_EQ(applied["commands"], promised["commands"]);
  json doc = RunJson({"commands"});
  EXPECT_EQ(doc["commands"], promised["commands"]);
  EXPECT_EQ(RecordWithId(doc["commands"], 4097, 0)["param0"], 900);
  EXPECT_EQ(RecordWithId(doc["commands"], 4097, 1)["param0"], 120);
  EXPECT_EQ(RecordWithId(doc["commands"], 16389)["param0"], 0);
  EXPECT_EQ(RunJson({"get", "7", "--scheme", "0"})["values"], json({0}));

  // set --apply in one step, keeping the other side with --dc.
  doc = RunJson({"set", "1", "--dc", "Never", "--apply"});
  // Only DC was named, so AC keeps the 900 applied above, and "Never" is stored as 0.
  EXPECT_EQ(doc["values"], json({900, 0}));
  EXPECT_EQ(doc["pending"], false);
  EXPECT_EQ(RecordWithId(doc["commands"], 4097, 1)["param0"], 0);
}

TEST_F(CliTest, StatusTellsWhatIsPendingAndWhetherTheListAgrees) {
  auto function = [](const json& status, uint32_t id) {
    for (const auto& f : status["functions"]) {
      if (f["id"] == id) return f;
    }
    // Spelled as json, since a lambda's return statements must all deduce one type; a bare nullptr
    // would not compile beside `return f`.
    return json(nullptr);
  };
  json doc = RunJson({"status"});
  EXPECT_EQ(doc["pending"], false);
  EXPECT_EQ(doc["list"]["stored"], false);
  EXPECT_EQ(function(doc, 1)["source"], "defaults");

  ASSERT_EQ(Run({"set", "1", "15 minutes", "2 minutes"}).code, 0);
  doc = RunJson({"status"});
  // The top-level flag is true although only function 1 has a pending change; function 2, checked
  // below, stays false.
  EXPECT_EQ(doc["pending"], true);
  json f = function(doc, 1);
  EXPECT_EQ(f["pending"], true);
  EXPECT_EQ(f["current"]["values"], json({600, 300}));
  EXPECT_EQ(f["user"]["values"], json({900, 120}));
  // Null until apply has copied the values machine-wide; after it the same field holds 900 and
  // 120.
  EXPECT_TRUE(f["machine"].is_null());
  EXPECT_EQ(function(doc, 2)["pending"], false);
  CliResult text = Run({"show", "1"});
  EXPECT_NE(text.out.find("pending  AC 15 minutes (900), DC 2 minutes (120)"), std::string::npos)
      << text;

  ASSERT_EQ(Run({"apply"}).code, 0);
  doc = RunJson({"status"});
  EXPECT_EQ(doc["pending"], false);
  f = function(doc, 1);
  EXPECT_EQ(f["pending"], false);
  EXPECT_EQ(f["source"], "machine-wide");
  EXPECT_EQ(f["machine"]["values"], json({900, 120}));
  // The whole object is compared, so a field added to "list" fails here until it is written in.
  EXPECT_EQ(doc["list"], json({{"stored", true},
                               {"count", 18},
                               {"agrees_with_current", true},
                               {"agrees_with_pending", true}}));
  EXPECT_EQ(Run({"show", "1"}).out.find("pending"), std::string::npos);

  // A change after the copy: the stored list no longer agrees with what the
  // user would apply.
  ASSERT_EQ(Run({"set", "1", "--ac", "Never"}).code, 0);
  doc = RunJson({"status"});
  // The new AC value is the user's alone: the stored list still matches the host's current values
  // and differs only from what the next apply would store.
  EXPECT_EQ(doc["list"]["agrees_with_current"], true);
  EXPECT_EQ(doc["list"]["agrees_with_pending"], false);
}

TEST_F(CliTest, SchemesAreListedAndOneCanBeMadeActive) {
  json doc = RunJson({"schemes"});
  ASSERT_EQ(doc["schemes"].size(), 4u);
  EXPECT_EQ(doc["active"], 0);
  EXPECT_EQ(doc["schemes"][0], json({{"scheme", 0},
                                     {"guid", "381b4222-f694-41f0-9685-ff5bb260df2e"},
                                     {"name", "Balanced"},
                                     {"active", true}}));
  EXPECT_EQ(doc["schemes"][3]["name"], "Quiet");
  EXPECT_EQ(doc["schemes"][3]["active"], false);

  // Stands before the Windows skip so that the refusal is tested there too. The message has to
  // list the schemes that do exist.
  CliResult unknown = Run({"set-active", "7"});
  EXPECT_EQ(unknown.code, 2) << unknown;
  EXPECT_NE(unknown.err.find("3 \"Quiet\""), std::string::npos) << unknown;
  // GTEST_SKIP returns from the test, so nothing below runs on Windows.
  if (kOnWindows)
    GTEST_SKIP() << "Wine's PowerSetActiveScheme answers success and stores nothing (the "
                    "PowrProf.dll stand-in has none)";
  doc = RunJson({"set-active", "2"});
  EXPECT_EQ(doc["scheme"], 2);
  EXPECT_EQ(RunJson({"active-scheme"})["name"], "High performance");
  EXPECT_EQ(RunJson({"schemes"})["active"], 2);
  // The default scheme everywhere is the active one.
  EXPECT_EQ(RunJson({"get", "1"})["values"], json({900, 600}));
  EXPECT_EQ(RunJson({"commands"})["scheme"], 2);
}

// The same mistake gives the same answer in every command, and writes
// nothing.
TEST_F(CliTest, AnUnknownSchemeOrFunctionIsAUsageErrorEverywhere) {
  const std::vector<std::vector<std::string>> kUnknownScheme = {
      {"functions", "--scheme", "99"},
      {"show", "1", "--scheme", "99"},
      {"get", "1", "--scheme", "99"},
      {"set", "1", "--scheme", "99", "Never", "Never"},
      {"set", "1", "--scheme", "99", "--ac", "Never", "--apply"},
      {"defaults", "1", "--scheme", "99"},
      {"commands", "--scheme", "99"},
      {"commands", "--scheme", "99", "--store"},
      {"create-commands", "--scheme", "99"},
      {"apply", "--scheme", "99"},
      {"status", "--scheme", "99"},
      {"update-machine", "--scheme", "99"},
      {"set-active", "99"},
  };
  const std::vector<std::vector<std::string>> kUnknownFunction = {
      {"show", "99"},
      {"get", "99"},
      {"set", "99", "1"},
      {"defaults", "99"},
  };
  // One snapshot spans all rows, including those that would write, such as set with --apply and
  // create-commands. A difference at the end tells that some row stored, not which.
  const std::string before = Snapshot();
  for (const auto* table : {&kUnknownScheme, &kUnknownFunction}) {
    for (const auto& args : *table) {
      SCOPED_TRACE(Joined(args));
      CliResult r = Run(args);
      EXPECT_EQ(r.code, 2) << r;
      // The table's address chooses the expected hint: the known schemes for a bad scheme, the
      // command that lists functions for a bad function.
      const char* named =
          table == &kUnknownScheme ? "0 \"Balanced\", 1 \"Power saver\"" : "dezodi functions";
      EXPECT_NE(r.err.find(named), std::string::npos) << r;
      std::vector<std::string> with_json = args;
      with_json.insert(with_json.begin(), "--json");
      // With exceptions off, output that is not JSON gives a discarded value, which is no object,
      // so the assertion below ends the test before fields are read.
      json doc = json::parse(Run(with_json).out, nullptr, false);
      ASSERT_TRUE(doc.is_object()) << Joined(args);
      EXPECT_EQ(doc["exit"], 2);
      EXPECT_EQ(doc["result"], "usage error");
      EXPECT_EQ(doc["errors"].size(), 1u);
    }
  }
  EXPECT_EQ(before, Snapshot());
  // --force lets a host developer use the number: no values, so one
  // warning for the one cause.
  json doc = RunJson({"commands", "--scheme", "99", "--force"});
  EXPECT_EQ(doc["count"], 18);
  // An assertion, because the next check reads the first warning as a string and would throw if
  // there were none.
  ASSERT_EQ(doc["warnings"].size(), 1u) << doc.dump(1);
  EXPECT_NE(
      doc["warnings"][0].get<std::string>().find("have neither values nor defaults in scheme 99"),
      std::string::npos)
      << doc.dump(1);
  // Exit 1 and not 2: --force makes the number acceptable usage, but there is still no value to
  // give.
  EXPECT_EQ(RunJson({"get", "1", "--scheme", "99", "--force"}, 1)["errors"].size(), 1u);
}

// One document for every run, with the same names for the same things.
TEST_F(CliTest, EveryRunAnswersInOneJsonShape) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::vector<const char*> fields;
  };
  // The rows run in order on one registry, and set, apply and delete-stored change what later rows
  // find, so a row's place can matter. `fields` names what must be there; other fields are
  // allowed.
  const Case kCases[] = {
      {{"functions", "--scheme", "1"}, 0, {"functions", "count", "scheme"}},
      {{"show", "2"}, 0, {"id", "scheme", "function", "choices", "current", "pending", "defaults"}},
      {{"get", "2", "--scheme", "1"},
       0,
       {"id", "scheme", "values", "labels", "ac", "dc", "source"}},
      {{"get", "7", "--user"}, 0, {"id", "scheme", "values"}},
      {{"defaults", "2"}, 0, {"id", "scheme", "values", "labels", "ac", "dc"}},
      {{"set", "2", "--ac", "80 %"}, 0, {"id", "scheme", "values", "ac", "dc", "pending", "calls"}},
      {{"commands"}, 0, {"scheme", "count", "commands", "source"}},
      {{"commands", "--user"}, 0, {"scheme", "count", "commands", "source"}},
      {{"commands", "--store"}, 0, {"scheme", "count", "commands", "calls"}},
      {{"create-commands", "--user"}, 0, {"scheme", "calls"}},
      {{"status"}, 0, {"scheme", "functions", "list", "pending"}},
      {{"apply"}, 0, {"scheme", "calls", "commands", "count"}},
      {{"update-machine"}, 0, {"scheme", "calls"}},
      {{"schemes"}, 0, {"schemes", "active"}},
      {{"active-scheme"}, 0, {"scheme", "guid", "name", "active"}},
      {{"repair"}, 0, {"calls", "fallback_policy"}},
      {{"delete-stored"}, 0, {"calls"}},
      {{"ini", SamplePath("data/data.ini"), "Function1", "ACLabel3"}, 0, {"text", "returned"}},
      {{"check"}, 0, {"problems", "count"}},
      {{"reg", "export", "HKEY_CURRENT_USER\\Control Panel"}, 0, {}},
      {{}, 2, {}},
      {{"no-such-command"}, 2, {}},
      {{"functions", "--no-such-option"}, 2, {}},
      {{"set", "1", "600"}, 2, {}},
      {{"set", "1", "601", "300"}, 2, {}},
      {{"set", "1", "--ac", "Never", "Never", "Never"}, 2, {}},
      {{"commands", "--user", "--store"}, 2, {}},
      {{"get", "1", "--scheme", "zero"}, 2, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Joined(c.args));
    json doc = RunJson(c.args, c.exit);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc["exit"], c.exit);
    EXPECT_EQ(doc["result"], c.exit == 0 ? "ok" : "usage error");
    EXPECT_TRUE(doc["errors"].is_array());
    EXPECT_TRUE(doc["warnings"].is_array());
    // Errors are present exactly when the run fails; warnings may come with either result.
    EXPECT_EQ(doc["errors"].empty(), c.exit == 0) << doc.dump();
    // Without a known command there is no name to compare. Otherwise rfind from position 0 tests
    // for a prefix, so the reg row passes whether the document says "reg" or "reg export".
    if (!c.args.empty() && c.args[0] != "no-such-command") {
      EXPECT_EQ(doc["command"].get<std::string>().rfind(c.args[0], 0), 0u) << doc.dump();
    }
    for (const char* field : c.fields)
      EXPECT_TRUE(doc.contains(field)) << field << " " << doc.dump();
    // `doc` is not const, so doc["scheme"] on a missing key would add it as null. Optional fields
    // are therefore asked for with contains first.
    if (doc.contains("scheme")) {
      EXPECT_TRUE(doc["scheme"].is_number_integer()) << doc.dump();
    }
    if (doc.contains("calls")) {
      for (const auto& call : doc["calls"]) {
        EXPECT_TRUE(call["call"].is_string());
        EXPECT_TRUE(call["returned"].is_number_integer());
      }
    }
    // "values" holds AC first, so "ac" must repeat its first element.
    if (doc.contains("ac")) {
      EXPECT_EQ(doc["ac"], doc["values"][0]);
    }
  }
}

}  // namespace
}  // namespace dezodi::testing
