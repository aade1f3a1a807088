// What a command prints and how the process ends. Text goes to standard
// output as it is written; with --json one document is printed at the end,
// for every run, usage errors included. Failures and warnings go to
// standard error in both forms (and into the document's "errors" and
// "warnings"), and decide the exit status: 0 success, 1 the library or the
// store refused, 2 a usage error.
#ifndef DEZODI_TOOLS_DEZODI_OUTPUT_OUTPUT_H_
#define DEZODI_TOOLS_DEZODI_OUTPUT_OUTPUT_H_

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string>

namespace dezodi::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Thrown by a command for a usage error found after parsing (an unknown
// scheme, function or choice, a wrong number of values); main turns it into
// exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown after a failure that another process's lock explains: the command
// stops there, since each further call would wait as long again.
class LockedOut : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Output {
 public:
  // `out` and `err` stand for standard output and standard error; they
  // outlive the Output.
  Output(bool json, std::ostream& out, std::ostream& err);

  bool json_mode() const { return json_; }
  // The document printed at the end in --json mode.
  nlohmann::json& doc() { return doc_; }
  // Standard output in text mode; a stream that drops everything in --json mode.
  std::ostream& text();
  // Standard error, for notes that are not in the document.
  std::ostream& error_stream() { return err_; }

  // Records an export call and its answer in the document's "calls".
  void Called(const std::string& call, int64_t returned);
  // An export answered with its failure value: "`call` returned `result`".
  // When a hive is locked by another process then, says so and throws
  // LockedOut.
  void ExportFailed(const std::string& call, int64_t result, const std::string& why = "");
  // A failed call that was to write: as ExportFailed, and the registry
  // holds nothing of the call.
  void WriteFailed(const std::string& call, int64_t result, const std::string& why);
  // Names a hive whose lock another process holds now ("" for none);
  // `budget` is how long a call waits for it, as people read it ("10 s").
  void SetLockCheck(std::function<std::string()> check, std::string budget) {
    lock_check_ = std::move(check);
    lock_budget_ = std::move(budget);
  }
  // Any other failure of the command.
  void Fail(const std::string& message);
  // A usage error: exit status 2.
  void Usage(const std::string& message);
  // A note on standard error that does not change the exit status.
  void Warn(const std::string& message);

  // Something differs (diff --exit-code): exit status 1 when nothing failed,
  // result "differs".
  void Differs() { differs_ = true; }

  bool failed() const { return exit_ != kExitOk; }
  // Prints the document (--json) and gives the exit status.
  int Finish();

 private:
  bool json_;
  std::ostream& out_;
  std::ostream& err_;
  int exit_ = kExitOk;
  bool differs_ = false;
  std::function<std::string()> lock_check_;
  std::string lock_budget_;
  nlohmann::json doc_;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_OUTPUT_OUTPUT_H_
