/*
 * Gathers a command's calls, failures and warnings in one JSON document while echoing the messages
 * to the error stream at once. Plain text goes directly to the output stream, or is dropped in
 * JSON mode. Failures move the exit status away from success as they are reported, and Finish
 * settles it, so Finish comes last.
 */
#include "output/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "system/failed_write.h"

namespace dezodi::cli {
namespace {

class NullBuffer : public std::streambuf {
 protected:
  // Returning the character instead of EOF reports it as written, so the stream stays good.
  int overflow(int c) override { return c; }
};

const char* ResultName(int exit) {
  if (exit == kExitOk) return "ok";
  if (exit == kExitUsage) return "usage error";
  return "failed";
}

}  // namespace

Output::Output(bool json, std::ostream& out, std::ostream& err)
    : json_(json),
      out_(out),
      err_(err),
      doc_({{"command", nullptr},
            {"result", nullptr},
            {"exit", nullptr},
            {"errors", nlohmann::json::array()},
            {"warnings", nlohmann::json::array()}}) {}

std::ostream& Output::text() {
  static NullBuffer null_buffer;
  static std::ostream null_stream(&null_buffer);
  return json_ ? null_stream : out_;
}

void Output::Called(const std::string& call, int64_t returned) {
  // The first call creates "calls": push_back turns the null entry into an array. A run without
  // calls has no such key.
  doc_["calls"].push_back({{"call", call}, {"returned", returned}});
}

void Output::ExportFailed(const std::string& call, int64_t result, const std::string& why) {
  std::string message = call + " returned " + std::to_string(result);
  if (!why.empty()) message += ": " + why;
  Fail(message);
  // Runs after the export's own failure is recorded, so that message comes first. Without a check
  // set, no lock is reported.
  std::string locked = lock_check_ ? lock_check_() : std::string();
  if (locked.empty()) return;
  Fail(locked + ": another process holds this hive locked, and the call gave up waiting for it " +
       "after " + lock_budget_);
  throw LockedOut(locked);
}

void Output::WriteFailed(const std::string& call, int64_t result, const std::string& why) {
  // The outcome is joined to the reason beforehand because ExportFailed may throw.
  ExportFailed(call, result, why + "; " + FailedWriteOutcome());
}

void Output::Fail(const std::string& message) {
  // Keeps a usage error's 2 if one was already set.
  if (exit_ == kExitOk) exit_ = kExitFailure;
  err_ << "dezodi: " << message << "\n";
  doc_["errors"].push_back(message);
}

void Output::Usage(const std::string& message) {
  exit_ = kExitUsage;
  err_ << "dezodi: " << message << "\n";
  doc_["errors"].push_back(message);
}

void Output::Warn(const std::string& message) {
  err_ << "dezodi: warning: " << message << "\n";
  doc_["warnings"].push_back(message);
}

int Output::Finish() {
  // A difference counts only when nothing failed: status 0 becomes 1 with "differs", while a
  // failed run stays "failed".
  if (differs_ && exit_ == kExitOk) {
    exit_ = 1;
    doc_["result"] = "differs";
  } else {
    doc_["result"] = ResultName(exit_);
  }
  doc_["exit"] = exit_;
  // Paths from the command line need not be UTF-8: replace, never throw.
  if (json_) out_ << doc_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  // Pushes buffered output out now, so that a write error shows in the test below.
  out_.flush();
  // A full disk or a closed pipe behind standard output fails the command.
  if (!out_ || (&out_ == &std::cout && std::ferror(stdout))) {
    // Saved first, since the calls below may change errno. The document is already written, so
    // this failure shows only on the error stream and in the status.
    int error = errno;
    out_.clear();
    Fail(std::string("cannot write to standard output") +
         (error ? std::string(": ") + std::strerror(error) : std::string()));
  }
  return exit_;
}

}  // namespace dezodi::cli
