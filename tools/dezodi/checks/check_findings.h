// The problems a check collects, each once, in file and line order.
#ifndef DEZODI_TOOLS_DEZODI_CHECKS_CHECK_FINDINGS_H_
#define DEZODI_TOOLS_DEZODI_CHECKS_CHECK_FINDINGS_H_

#include <string>
#include <vector>

#include "checks/data_checker.h"

namespace dezodi::cli {

class Findings {
 public:
  void Error(const std::string& file, int line, const std::string& message) {
    problems_.push_back({file, line, Severity::kError, message});
  }
  void Warning(const std::string& file, int line, const std::string& message) {
    problems_.push_back({file, line, Severity::kWarning, message});
  }
  // Sorted by file and line; a problem found twice is kept once.
  std::vector<Problem> Take();

 private:
  std::vector<Problem> problems_;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CHECKS_CHECK_FINDINGS_H_
