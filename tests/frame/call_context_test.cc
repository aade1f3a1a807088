// One call of the core: the scopes it opens and closes, its memo, and how
// often a call is run.
#include "frame/call_context.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace dezodi {
namespace {

using platform::ScopeEnd;
using platform::WinError;

// The fake's registry and files, writing down each scope step in order.
class LoggingPlatform : public testing::FakePlatform {
 public:
  class Registry : public testing::FakeRegistry {
   public:
    explicit Registry(std::vector<std::string>* log) : log_(log) {}
    void BeginAtomicScope() override {
      log_->push_back("registry begin");
      FakeRegistry::BeginAtomicScope();
    }
    platform::ScopeResult EndAtomicScope() override {
      log_->push_back("registry end");
      return FakeRegistry::EndAtomicScope();
    }
    void FailAtomicScope(WinError error) override {
      log_->push_back("fail " + std::to_string(static_cast<uint32_t>(error)));
    }

   private:
    std::vector<std::string>* log_;
  };
  class Files : public testing::FakeFiles {
   public:
    explicit Files(std::vector<std::string>* log) : log_(log) {}
    void BeginCallScope() override { log_->push_back("files begin"); }
    void EndCallScope() override { log_->push_back("files end"); }

   private:
    std::vector<std::string>* log_;
  };

  platform::Registry& registry() override { return registry_; }
  platform::ProfileReader& profile() override { return files_; }
  Registry& logging_registry() { return registry_; }

  std::vector<std::string> log;

 private:
  Registry registry_{&log};
  Files files_{&log};
};

// The steps of a call whose scope was failed (kGenFailure) before its end.
std::vector<std::string> FailedCall() {
  return {"registry begin", "files begin", "fail 31", "files end", "registry end"};
}

TEST(CallContext, OpensBothScopesAndTheMemoForItsLengthOnly) {
  LoggingPlatform platform;
  LoggingPlatform other;
  ASSERT_EQ(nullptr, platform.call_memo());
  {
    CallContext call(platform);
    platform::CallMemo* memo = platform.call_memo();
    ASSERT_NE(nullptr, memo);
    EXPECT_EQ(nullptr, other.call_memo());  // a memo belongs to its own services
    EXPECT_EQ(ScopeEnd::kCommitted, call.End().end);
    EXPECT_EQ(nullptr, platform.call_memo());
  }
  EXPECT_EQ(
      (std::vector<std::string>{"registry begin", "files begin", "files end", "registry end"}),
      platform.log);
}

TEST(CallContext, AContextOpenedInsideAnotherJoinsIt) {
  LoggingPlatform platform;
  CallContext outer(platform);
  platform::CallMemo* memo = platform.call_memo();
  memo->schemes.push_back({5, true, ZELString()});
  {
    CallContext inner(platform);
    EXPECT_EQ(memo, platform.call_memo());
    inner.End();
  }
  EXPECT_EQ(memo, platform.call_memo());  // still the outer call's, with what it learnt
  EXPECT_EQ(1u, memo->schemes.size());
  outer.End();
  EXPECT_EQ(nullptr, platform.call_memo());
}

TEST(CallContext, LeftWithoutEndItFailsItsScopeBeforeEndingIt) {
  LoggingPlatform platform;
  { CallContext call(platform); }
  EXPECT_EQ(nullptr, platform.call_memo());
  EXPECT_EQ(FailedCall(), platform.log);
}

TEST(CallContext, EndsOnceAndFailingAfterTheEndDoesNothing) {
  LoggingPlatform platform;
  platform.logging_registry().EndScopesWith({ScopeEnd::kRetry});
  CallContext call(platform);
  EXPECT_EQ(ScopeEnd::kRetry, call.End().end);
  EXPECT_EQ(ScopeEnd::kRetry, call.End().end);  // the first end's answer again
  call.Fail(WinError::kWriteFault);
  EXPECT_EQ(4u, platform.log.size());
}

struct RunCase {
  const char* name;
  std::vector<ScopeEnd> ends;
  int32_t answer;
  int runs;
};

class RunInCallTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunInCallTest, RunsAgainWhileAskedAndAnswersTheCommittedRun) {
  const RunCase& c = GetParam();
  LoggingPlatform platform;
  platform.logging_registry().EndScopesWith(c.ends);
  int runs = 0;
  platform::ScopeResult end;
  EXPECT_EQ(c.answer, RunInCall<int32_t>(
                          platform, -1, [&] { return 10 + ++runs; }, &end));
  EXPECT_EQ(c.runs, runs);
  EXPECT_EQ(c.runs, platform.logging_registry().scopes_begun());
  const ScopeEnd last =
      c.runs <= static_cast<int>(c.ends.size()) ? c.ends[c.runs - 1] : ScopeEnd::kCommitted;
  EXPECT_EQ(last, end.end);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunInCallTest,
    ::testing::Values(RunCase{"Committed", {}, 11, 1},
                      RunCase{"RetriedOnce", {ScopeEnd::kRetry}, 12, 2},
                      RunCase{"RetriedTwice", {ScopeEnd::kRetry, ScopeEnd::kRetry}, 13, 3},
                      RunCase{"RetriedToTheLimit",
                              {ScopeEnd::kRetry, ScopeEnd::kRetry, ScopeEnd::kRetry},
                              -1,
                              kMaxCallRuns},
                      RunCase{"Failed", {ScopeEnd::kFailed}, -1, 1},
                      RunCase{"FailedWhenRunAgain", {ScopeEnd::kRetry, ScopeEnd::kFailed}, -1, 2}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(RunInCall, AThrowingBodyFailsItsRunAndGivesTheFailureValue) {
  LoggingPlatform platform;
  platform.logging_registry().EndScopesWith({ScopeEnd::kFailed});
  EXPECT_EQ(
      -1, RunInCall<int32_t>(platform, -1, []() -> int32_t { throw std::runtime_error("body"); }));
  EXPECT_EQ(FailedCall(), platform.log);
}

TEST(RunInCall, AnExhaustedHeapLeavesAndTheCallStoresNothing) {
  LoggingPlatform platform;
  EXPECT_THROW(RunInCall<int32_t>(platform, -1, []() -> int32_t { throw std::bad_alloc(); }),
               std::bad_alloc);
  EXPECT_EQ(nullptr, platform.call_memo());
  EXPECT_EQ(FailedCall(), platform.log);
}

TEST(RunInCall, AnswersOtherResultTypes) {
  LoggingPlatform platform;
  EXPECT_EQ(std::string("seen"), RunInCall<std::string>(platform, std::string("failed"), [&] {
              return std::string(platform.call_memo() ? "seen" : "none");
            }));
}

}  // namespace
}  // namespace dezodi
