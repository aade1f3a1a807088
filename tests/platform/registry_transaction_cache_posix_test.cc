// What the POSIX registry remembers within a transaction (keys it found,
// where a listing stopped) must never change an answer: listings mixed with
// our own inserts and deletions answer as the in-memory registry does, and
// nothing learnt in one export call is used in the next.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/hive_dir_posix.h"
#include "platform/hive_values_posix.h"
#include "platform/posix/hive_db.h"
#include "platform/posix/registry_posix.h"
#include "platform/text.h"
#include "support/fake_registry.h"

namespace dezodi::testing {
namespace {

using platform::KeyAccess;
using platform::PosixRegistry;
using platform::Registry;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

// The sessions and tests below all act on this one hive; the test that inserts a raw row opens it
// directly as user.hive.
constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;

// One step of a listing session on the key "L": list index `index`, then
// optionally change the key's children or values.
struct Step {
  // List steps use only `index`, the other kinds only `name`. That is why the sessions write a
  // filler 0 before a name, as in {kDeleteKey, 0, "d"}.
  enum Kind { kListKey, kListValue, kAddKey, kDeleteKey, kSetValue, kDeleteValue };
  Kind kind;
  uint32_t index = 0;
  const char* name = "";
};

// Plays the steps on either registry and turns every answer into text, so that two registries can
// be compared with one string comparison. A listing that finds a key b adds "kb 0; ", while one
// past the end adds only its error code. Error codes are thus compared as strictly as names. The
// handle to "L" stays open throughout, so the listings and deletions go through the same handle.
std::string RunSteps(Registry& registry, const std::vector<Step>& steps) {
  std::unique_ptr<RegistryKey> list;
  if (registry.CreateKey(kUser, Widen("L"), KeyAccess::kAllAccess, &list) != WinError::kSuccess)
    return "no key";
  std::string log;
  for (const Step& step : steps) {
    WinError e = WinError::kSuccess;
    std::unique_ptr<RegistryKey> child;
    const uint8_t byte = 1;
    switch (step.kind) {
      case Step::kListKey: {
        ZELCHAR name[16];
        // Holds the buffer's size going in and the name's length coming out, so it is set anew for
        // each listing. The name is then cut to that length.
        uint32_t chars = 16;
        e = registry.EnumKey(*list, step.index, name, &chars);
        if (e == WinError::kSuccess) log += "k" + ToUtf8(ZELString(name, chars)) + " ";
        break;
      }
      case Step::kListValue: {
        ZELString name;
        ValueType type;
        std::vector<uint8_t> data;
        e = registry.EnumValue(*list, step.index, &name, &type, &data);
        // Only the name goes into the log; the value's type and data are fetched but not compared.
        if (e == WinError::kSuccess) log += "v" + ToUtf8(name) + " ";
        break;
      }
      case Step::kAddKey:
        // The child is made by its full path from the root, not through `list`. What is remembered
        // about listing "L" must take account of it all the same.
        e = registry.CreateKey(kUser, Widen("L\\") + FromUtf8(step.name), KeyAccess::kAllAccess,
                               &child);
        break;
      case Step::kDeleteKey:
        e = registry.DeleteKey(*list, FromUtf8(step.name));
        break;
      case Step::kSetValue:
        e = registry.SetValue(*list, FromUtf8(step.name), ValueType::kBinary, &byte, 1);
        break;
      case Step::kDeleteValue:
        e = registry.DeleteValue(*list, FromUtf8(step.name));
        break;
    }
    log += std::to_string(static_cast<uint32_t>(e)) + "; ";
  }
  return log;
}

// The same four names serve as keys and as values. The gaps between them leave room for a session
// to insert before the first ("a") or in the middle ("E").
std::vector<Step> Seed() {
  std::vector<Step> steps;
  for (const char* name : {"b", "d", "f", "h"}) {
    steps.push_back({Step::kAddKey, 0, name});
    steps.push_back({Step::kSetValue, 0, name});
  }
  return steps;
}

// `what` is both the source of the test's name and the text printed when it fails.
struct Session {
  const char* what;
  std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Session. Without it a failure would print the parameter as raw bytes.
void PrintTo(const Session& session, std::ostream* os) { *os << session.what; }

class ListingWhileChanging : public ::testing::TestWithParam<Session> {};

// Each session runs in one atomic scope of the POSIX registry and on the
// in-memory registry; every answer must agree.
TEST_P(ListingWhileChanging, AnswersAsWithoutMemory) {
  TempHiveDir dir;
  FakeRegistry fake;
  PosixRegistry posix;
  std::vector<Step> steps = Seed();
  // The seed runs in the same scope as the session, so the first round lists keys that its own
  // transaction made and has not yet committed.
  steps.insert(steps.end(), GetParam().steps.begin(), GetParam().steps.end());
  const std::string expected = RunSteps(fake, steps);
  posix.BeginAtomicScope();
  const std::string got = RunSteps(posix, steps);
  posix.EndAtomicScope();
  EXPECT_EQ(expected, got);
  // And the same once more, in a new scope on what was committed.
  FakeRegistry fake_again;
  // Replays the seed and the session to bring a second in-memory registry to the state the POSIX
  // one has committed. The log is dropped because only the state matters here.
  RunSteps(fake_again, steps);
  posix.BeginAtomicScope();
  // The session is played without the seed, on what the first round left. In "delete listed, same
  // index" the keys d and f are already gone, so index 1 now starts out at h and both deletions
  // meet missing keys. The two calls may be evaluated in either order, as they share no registry.
  EXPECT_EQ(RunSteps(fake_again, GetParam().steps), RunSteps(posix, GetParam().steps));
  posix.EndAtomicScope();
}

using S = Step;
// Each session moves the listed positions under a remembered one. In "delete before the cursor",
// indexes 0 to 2 give b, d and f; deleting "B" leaves d, f and h, so index 3 is past the end, 2 is
// h and 1 is f. A position kept from before the deletion would be off by one. In "insert before
// and after the cursor", adding "a" once d was listed at index 1 makes index 2 give d again.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ListingWhileChanging,
    ::testing::Values(Session{"in order",
                              {{S::kListKey, 0},
                               {S::kListKey, 1},
                               {S::kListKey, 2},
                               {S::kListKey, 3},
                               {S::kListKey, 4}}},
                      // The maintenance pattern: delete the listed key, list the same index.
                      Session{"delete listed, same index",
                              {{S::kListKey, 0},
                               {S::kListKey, 1},
                               {S::kDeleteKey, 0, "d"},
                               {S::kListKey, 1},
                               {S::kDeleteKey, 0, "f"},
                               {S::kListKey, 1},
                               {S::kListKey, 2}}},
                      Session{"insert before and after the cursor",
                              {{S::kListKey, 0},
                               {S::kListKey, 1},
                               {S::kAddKey, 0, "a"},
                               {S::kListKey, 2},
                               {S::kAddKey, 0, "E"},
                               {S::kListKey, 3},
                               {S::kListKey, 4},
                               {S::kListKey, 5},
                               {S::kListKey, 6}}},
                      Session{"delete before the cursor, case differing",
                              {{S::kListKey, 0},
                               {S::kListKey, 1},
                               {S::kListKey, 2},
                               {S::kDeleteKey, 0, "B"},
                               {S::kListKey, 3},
                               {S::kListKey, 2},
                               {S::kListKey, 1}}},
                      Session{"back and forth",
                              {{S::kListKey, 2},
                               {S::kListKey, 3},
                               {S::kListKey, 1},
                               {S::kListKey, 2},
                               {S::kListKey, 0}}},
                      Session{"delete then re-add the listed key",
                              {{S::kListKey, 0},
                               {S::kListKey, 1},
                               {S::kDeleteKey, 0, "d"},
                               {S::kAddKey, 0, "d"},
                               {S::kListKey, 2},
                               {S::kListKey, 1}}},
                      Session{"values while writing values",
                              {{S::kListValue, 0},
                               {S::kListValue, 1},
                               {S::kSetValue, 0, "a"},
                               {S::kListValue, 2},
                               {S::kDeleteValue, 0, "f"},
                               {S::kListValue, 3},
                               {S::kListValue, 4}}},
                      Session{"values while deleting the listed one",
                              {{S::kListValue, 0},
                               {S::kDeleteValue, 0, "b"},
                               {S::kListValue, 0},
                               {S::kListValue, 1},
                               {S::kListValue, 2},
                               {S::kListValue, 3}}}),
    [](const ::testing::TestParamInfo<Session>& info) {
      // GoogleTest wants parameter names of letters, digits and underscores, each unique in the
      // suite: "in order" becomes in_order. Two sessions whose texts differ only in punctuation
      // would therefore clash. The cast matters because isalnum is undefined for negative char
      // values.
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// One step of a session on paths: the parent of the last name stands for
// its siblings, a key made in the scope for one whose children and
// existence are known, and a key found in the scope for one that exists;
// deleting must take all of it back.
struct PathStep {
  enum Kind { kWrite, kRead, kOpen, kHold, kWriteHeld, kDeleteHeld, kDelete, kDeleteTree };
  Kind kind;
  const char* path;
  uint32_t value = 0;
};

std::string RunPathSteps(Registry& registry, const std::vector<PathStep>& steps) {
  std::unique_ptr<RegistryKey> held;
  std::string log;
  for (const PathStep& step : steps) {
    const ZELString path = FromUtf8(step.path);
    std::unique_ptr<RegistryKey> key;
    WinError e = WinError::kSuccess;
    uint8_t bytes[4];
    std::memcpy(bytes, &step.value, 4);
    switch (step.kind) {
      case PathStep::kWrite:
        e = registry.CreateKey(kUser, path, KeyAccess::kAllAccess, &key);
        if (e == WinError::kSuccess)
          e = registry.SetValue(*key, Widen("v"), ValueType::kDword, bytes, 4);
        break;
      case PathStep::kRead: {
        uint32_t size = 4;
        e = registry.OpenKey(kUser, path, KeyAccess::kRead, &key);
        if (e == WinError::kSuccess)
          e = registry.QueryValue(*key, Widen("v"), nullptr, bytes, &size);
        if (e == WinError::kSuccess) log += std::to_string(bytes[0]) + "=";
        break;
      }
      case PathStep::kOpen:
        e = registry.OpenKey(kUser, path, KeyAccess::kRead, &key);
        break;
      case PathStep::kHold:
        e = registry.CreateKey(kUser, path, KeyAccess::kAllAccess, &held);
        break;
      case PathStep::kWriteHeld:
        e = held ? registry.SetValue(*held, Widen("v"), ValueType::kDword, bytes, 4)
                 : WinError::kInvalidHandle;
        break;
      case PathStep::kDeleteHeld:
        e = held ? registry.DeleteKey(*held, ZELString()) : WinError::kInvalidHandle;
        break;
      case PathStep::kDelete:
      case PathStep::kDeleteTree: {
        const size_t cut = path.rfind(ZELCHAR('\\'));
        e = registry.OpenKey(kUser, path.substr(0, cut), KeyAccess::kAllAccess, &key);
        if (e != WinError::kSuccess) break;
        e = step.kind == PathStep::kDelete ? registry.DeleteKey(*key, path.substr(cut + 1))
                                           : registry.DeleteTree(*key, path.substr(cut + 1));
        break;
      }
    }
    log += std::to_string(static_cast<uint32_t>(e)) + "; ";
  }
  return log;
}

struct PathSession {
  const char* what;
  std::vector<PathStep> steps;
};

void PrintTo(const PathSession& session, std::ostream* os) { *os << session.what; }

class PathsWhileChanging : public ::testing::TestWithParam<PathSession> {};

// As ListingWhileChanging: one scope of the POSIX registry, then a second
// one on what it committed, each answering as the in-memory registry.
TEST_P(PathsWhileChanging, AnswersAsWithoutMemory) {
  TempHiveDir dir;
  // One in-memory registry serves both rounds. It keeps the state of the first as the committed
  // hive does, so the second round replays the whole session on equal ground.
  FakeRegistry fake;
  PosixRegistry posix;
  const std::vector<PathStep>& steps = GetParam().steps;
  const std::string expected = RunPathSteps(fake, steps);
  posix.BeginAtomicScope();
  const std::string got = RunPathSteps(posix, steps);
  // The commit is checked by itself because the second round relies on it: on an unsaved hive its
  // answers would differ for a reason unrelated to remembered keys.
  EXPECT_EQ(platform::ScopeEnd::kCommitted, posix.EndAtomicScope().end);
  EXPECT_EQ(expected, got);
  posix.BeginAtomicScope();
  EXPECT_EQ(RunPathSteps(fake, steps), RunPathSteps(posix, steps));
  posix.EndAtomicScope();
}

using P = PathStep;
INSTANTIATE_TEST_SUITE_P(
    Sessions, PathsWhileChanging,
    ::testing::Values(PathSession{"siblings below a new parent, case differing",
                                  {{P::kWrite, "G\\S\\f1", 1},
                                   {P::kWrite, "G\\S\\f2", 2},
                                   {P::kWrite, "g\\s\\F1", 3},
                                   {P::kRead, "G\\S\\f1"},
                                   {P::kRead, "G\\s\\f2"},
                                   {P::kOpen, "G\\S\\f3"},
                                   {P::kWrite, "G\\f0", 4},
                                   {P::kRead, "g\\F0"}}},
                      PathSession{"a parent deleted and made again",
                                  {{P::kWrite, "G\\S\\f1", 1},
                                   {P::kHold, "G\\S\\f1"},
                                   {P::kDelete, "G\\S"},
                                   {P::kDelete, "G\\S\\f1"},
                                   {P::kDelete, "G\\S"},
                                   {P::kWriteHeld, "", 5},
                                   {P::kOpen, "G\\S\\f1"},
                                   {P::kWrite, "G\\S\\f2", 2},
                                   {P::kRead, "G\\S\\f2"},
                                   {P::kOpen, "G\\S\\f1"}}},
                      PathSession{"a tree deleted below a key made in the scope",
                                  {{P::kWrite, "G\\S\\T\\f1", 1},
                                   {P::kHold, "G\\S\\T\\f1"},
                                   {P::kDeleteTree, "G\\S"},
                                   {P::kWriteHeld, "", 5},
                                   {P::kWrite, "G\\S\\T\\f2", 2},
                                   {P::kRead, "G\\S\\T\\f2"},
                                   {P::kOpen, "G\\S\\T\\f1"}}},
                      PathSession{"a held key deleted and one of its name made again",
                                  {{P::kHold, "G\\K"},
                                   {P::kWriteHeld, "", 1},
                                   {P::kDelete, "G\\K"},
                                   {P::kWrite, "G\\K", 2},
                                   {P::kWriteHeld, "", 3},
                                   {P::kRead, "G\\K"}}},
                      // Run twice: the second scope finds the keys the first made.
                      PathSession{"a key deleted through its own handle, written through another",
                                  {{P::kWrite, "G\\K", 1},
                                   {P::kHold, "G\\K"},
                                   {P::kWrite, "G\\K", 2},
                                   {P::kDeleteHeld, ""},
                                   {P::kWrite, "G\\K", 3},
                                   {P::kWriteHeld, "", 4},
                                   {P::kRead, "G\\K"},
                                   {P::kHold, "G\\K"},
                                   {P::kDeleteHeld, ""},
                                   {P::kWriteHeld, "", 5},
                                   {P::kRead, "G\\K"}}},
                      PathSession{"a parent deleted through its own handle, asked for again",
                                  {{P::kWrite, "G\\S\\f1", 1},
                                   {P::kHold, "G\\S"},
                                   {P::kDelete, "G\\S\\f1"},
                                   {P::kDeleteHeld, ""},
                                   {P::kWrite, "G\\S\\f2", 2},
                                   {P::kRead, "G\\S\\f2"},
                                   {P::kHold, "G\\S"},
                                   {P::kDeleteHeld, ""}}},
                      PathSession{"a found key deleted below its found parent",
                                  {{P::kWrite, "G\\S\\f1", 1},
                                   {P::kWrite, "G\\S\\f2", 2},
                                   {P::kHold, "G\\S\\f1"},
                                   {P::kRead, "G\\S\\f1"},
                                   {P::kDelete, "G\\S\\f1"},
                                   {P::kWriteHeld, "", 3},
                                   {P::kRead, "G\\S\\f1"},
                                   {P::kRead, "G\\S\\f2"},
                                   {P::kDelete, "G\\S\\f2"},
                                   {P::kWrite, "G\\S\\f2", 4},
                                   {P::kRead, "G\\S\\f2"}}},
                      PathSession{"doubled and trailing backslashes",
                                  {{P::kWrite, "G\\\\S\\f1", 1},
                                   {P::kRead, "G\\S\\\\f1"},
                                   {P::kWrite, "G\\S\\", 2},
                                   {P::kWrite, "G\\T\\", 3},
                                   {P::kWrite, "G\\T\\f3", 4},
                                   {P::kOpen, "G\\f3"},
                                   {P::kRead, "G\\S"},
                                   {P::kOpen, "G\\S\\f1\\"},
                                   {P::kWrite, "G\\S\\\\f2", 3},
                                   {P::kRead, "G\\\\S\\f2"}}}),
    [](const ::testing::TestParamInfo<PathSession>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(TransactionMemory, AKeyDeletedInTheScopeIsGoneForItsPathAndItsHandles) {
  TempHiveDir dir;
  PosixRegistry registry;
  registry.BeginAtomicScope();
  ASSERT_EQ(WinError::kSuccess, WriteDword(registry, kUser, "A\\B\\C", 1));
  std::unique_ptr<RegistryKey> held, parent;
  ASSERT_EQ(WinError::kSuccess, registry.OpenKey(kUser, Widen("A\\B\\C"), KeyAccess::kRead, &held));
  ASSERT_EQ(WinError::kSuccess,
            registry.OpenKey(kUser, Widen("a\\b"), KeyAccess::kAllAccess, &parent));
  // The deletion spells the key in another case than the write did, so what is remembered must be
  // dropped by the key's identity, not by the spelling of its path.
  ASSERT_EQ(WinError::kSuccess, registry.DeleteKey(*parent, Widen("c")));
  EXPECT_EQ(-1, ReadDword(registry, kUser, "A\\B\\C"));
  uint32_t size = 4;
  uint8_t data[4];
  // The old handle reports that its key was deleted, which differs from a path that is not found,
  // and must not answer with the value 1 read or written earlier in the scope.
  EXPECT_EQ(WinError::kKeyDeleted, registry.QueryValue(*held, Widen("v"), nullptr, data, &size));
  // Made again, it is a new key with nothing of the old one.
  ASSERT_EQ(WinError::kSuccess, WriteDword(registry, kUser, "A\\B\\C\\D", 2));
  // C exists again, but only as the parent made on the way to D, so it has no "v". A 1 here would
  // be the deleted key's value.
  EXPECT_EQ(-1, ReadDword(registry, kUser, "A\\B\\C"));
  EXPECT_EQ(2, ReadDword(registry, kUser, "a\\b\\c\\d"));
  registry.EndAtomicScope();
  EXPECT_EQ(2, ReadDword(registry, kUser, "A\\B\\C\\D"));
}

// Keys made in a scope are taken to have no children but those made after
// them; a file whose rows name a parent not made yet (nothing of ours
// writes one) keeps its answers.
TEST(TransactionMemory, RowsNamingAFutureParentAreStillFound) {
  TempHiveDir dir;
  PosixRegistry registry;
  // Creates the hive and commits, so that the table is there for the row inserted directly below.
  ASSERT_EQ(WinError::kSuccess, WriteDword(registry, kUser, "A", 1));
  {
    std::unique_ptr<platform::HiveDb> db;
    ASSERT_EQ(WinError::kSuccess, platform::HiveDb::Open(dir.File("user.hive"), true, false, &db));
    // Row 1000 below key 1001, the id the next key made gets.
    ASSERT_EQ(WinError::kSuccess,
              db->Execute("INSERT INTO keys(id, parent, name, fold) VALUES(1000, 1001, x'7800',"
                          " x'0058')"));
  }
  registry.BeginAtomicScope();
  ASSERT_EQ(WinError::kSuccess, WriteDword(registry, kUser, "A\\N", 2));
  // N was made a moment ago in this scope, so a lookup that trusts it to be childless would miss
  // row 1000. The write has to succeed all the same, and the next read must find x under its other
  // case.
  EXPECT_EQ(WinError::kSuccess, WriteDword(registry, kUser, "A\\N\\x", 3));
  EXPECT_EQ(3, ReadDword(registry, kUser, "A\\N\\X"));
  EXPECT_EQ(platform::ScopeEnd::kCommitted, registry.EndAtomicScope().end);
}

// What one scope found must not answer in the next: another process (here
// another connection) may have changed the hive in between.
TEST(TransactionMemory, NothingOutlivesTheScope) {
  TempHiveDir dir;
  PosixRegistry registry, other;
  ASSERT_EQ(WinError::kSuccess, WriteDword(other, kUser, "P\\K", 1));
  ASSERT_EQ(WinError::kSuccess, WriteDword(other, kUser, "P\\M", 1));

  registry.BeginAtomicScope();
  // Gives the registry something to remember: the key behind "P\K" and, through the listing below,
  // that index 0 of P stopped at K. The handle `p` is kept for use in the next scope.
  EXPECT_EQ(1, ReadDword(registry, kUser, "P\\K"));
  ZELCHAR name[8];
  uint32_t chars = 8;
  std::unique_ptr<RegistryKey> p;
  ASSERT_EQ(WinError::kSuccess, registry.OpenKey(kUser, Widen("P"), KeyAccess::kRead, &p));
  ASSERT_EQ(WinError::kSuccess, registry.EnumKey(*p, 0, name, &chars));
  registry.EndAtomicScope();

  // Replaced by another writer: same path, another key.
  std::unique_ptr<RegistryKey> root;
  ASSERT_EQ(WinError::kSuccess, other.OpenKey(kUser, Widen("P"), KeyAccess::kAllAccess, &root));
  ASSERT_EQ(WinError::kSuccess, other.DeleteKey(*root, Widen("K")));
  ASSERT_EQ(WinError::kSuccess, WriteDword(other, kUser, "P\\A", 3));
  ASSERT_EQ(WinError::kSuccess, WriteDword(other, kUser, "P\\K", 4));

  registry.BeginAtomicScope();
  // The path leads to the new K. A key remembered from the first scope would be the deleted one,
  // whose value was 1.
  EXPECT_EQ(4, ReadDword(registry, kUser, "P\\K"));
  chars = 8;
  // P now holds A, K and M, so index 1 is K. Had the position from the first scope survived, with
  // K at index 0, going on from it would give M.
  ASSERT_EQ(WinError::kSuccess, registry.EnumKey(*p, 1, name, &chars));
  EXPECT_EQ("K", ToUtf8(ZELString(name, chars)));
  registry.EndAtomicScope();
}

// A write after another process's commit cannot continue the scope's
// snapshot: the call runs again, and what the first run found is not used.
TEST(TransactionMemory, TheRunAgainForgetsTheFirstRun) {
  TempHiveDir dir;
  PosixRegistry registry, other;
  ASSERT_EQ(WinError::kSuccess, WriteDword(other, kUser, "S\\K", 1));

  registry.BeginAtomicScope();
  // This read fixes the scope's snapshot and makes "S\K" a known key, which the other connection
  // then deletes.
  EXPECT_EQ(1, ReadDword(registry, kUser, "S\\K"));
  std::unique_ptr<RegistryKey> s;
  ASSERT_EQ(WinError::kSuccess, other.OpenKey(kUser, Widen("S"), KeyAccess::kAllAccess, &s));
  ASSERT_EQ(WinError::kSuccess, other.DeleteKey(*s, Widen("K")));
  EXPECT_NE(WinError::kSuccess, WriteDword(registry, kUser, "S\\K\\New", 2));
  EXPECT_EQ(platform::ScopeEnd::kRetry, registry.EndAtomicScope().end);

  registry.BeginAtomicScope();
  // The new scope has to look the path up afresh; the first run had read 1 here.
  EXPECT_EQ(-1, ReadDword(registry, kUser, "S\\K"));
  ASSERT_EQ(WinError::kSuccess, WriteDword(registry, kUser, "S\\K\\New", 2));
  EXPECT_EQ(platform::ScopeEnd::kCommitted, registry.EndAtomicScope().end);
  EXPECT_EQ(2, ReadDword(other, kUser, "S\\K\\New"));
  // The second run made K anew only as the parent of New, so K carries no value. A 1 would mean
  // that the deleted key had come back.
  EXPECT_EQ(-1, ReadDword(other, kUser, "S\\K"));
}

}  // namespace
}  // namespace dezodi::testing
