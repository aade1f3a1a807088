/*
 * Hands over the collected problems and empties the collection, so a second Take returns just what
 * was added since.
 */
#include "checks/check_findings.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace dezodi::cli {

std::vector<Problem> Findings::Take() {
  std::vector<Problem> kept;
  std::set<std::tuple<std::string, int, std::string>> seen;
  for (auto& p : problems_) {
    // Severity is not compared: of two equal messages the first stays.
    if (seen.insert({p.file, p.line, p.message}).second) kept.push_back(std::move(p));
  }
  problems_.clear();
  // Stable, so problems of one line keep the order they were found in.
  std::stable_sort(kept.begin(), kept.end(), [](const Problem& a, const Problem& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return kept;
}

}  // namespace dezodi::cli
