// The problems a check collects, each once, in file and line order.
#ifndef DEZODI_TOOLS_DEZODI_CHECKS_CHECK_FINDINGS_H_
#define DEZODI_TOOLS_DEZODI_CHECKS_CHECK_FINDINGS_H_

#include <string>
#include <vector>

#include "checks/data_checker.h"

namespace dezodi::cli {

// A key the library reads but the file lacks: what a problem follows from.
struct MissingKey {
  std::string file;  // as the problems name it
  std::string section;
  std::string key;
};

class Findings {
 public:
  void Error(const std::string& file, int line, const std::string& message) {
    problems_.push_back({file, line, Severity::kError, message});
  }
  // An error that follows from `cause` alone: left out when a near-miss of
  // the key is reported as the cause instead.
  void Error(const std::string& file, int line, const std::string& message,
             const MissingKey& cause) {
    causes_.emplace_back(problems_.size(), CauseText(cause));
    Error(file, line, message);
  }
  // Leaves out the problems that follow from `cause`; how many there were.
  size_t DropCausedBy(const MissingKey& cause);
  void Warning(const std::string& file, int line, const std::string& message) {
    problems_.push_back({file, line, Severity::kWarning, message});
  }
  // Sorted by file and line; a problem found twice is kept once.
  std::vector<Problem> Take();

 private:
  static std::string CauseText(const MissingKey& cause);

  std::vector<Problem> problems_;
  std::vector<std::pair<size_t, std::string>> causes_;  // problem index, cause
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CHECKS_CHECK_FINDINGS_H_
