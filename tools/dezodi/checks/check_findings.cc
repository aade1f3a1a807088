#include "checks/check_findings.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace dezodi::cli {

std::string Findings::CauseText(const MissingKey& cause) {
  std::string text = cause.file + '\n' + cause.section + '\n' + cause.key;
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

size_t Findings::DropCausedBy(const MissingKey& cause) {
  const std::string text = CauseText(cause);
  std::set<size_t> drop;
  for (const auto& [index, c] : causes_) {
    if (c == text) drop.insert(index);
  }
  if (drop.empty()) return 0;
  std::vector<Problem> kept;
  std::vector<std::pair<size_t, std::string>> causes;
  std::vector<size_t> new_index(problems_.size());
  for (size_t i = 0; i < problems_.size(); ++i) {
    new_index[i] = kept.size();
    if (!drop.count(i)) kept.push_back(std::move(problems_[i]));
  }
  for (auto& [index, c] : causes_) {
    if (!drop.count(index)) causes.emplace_back(new_index[index], std::move(c));
  }
  problems_ = std::move(kept);
  causes_ = std::move(causes);
  return drop.size();
}

std::vector<Problem> Findings::Take() {
  causes_.clear();
  std::vector<Problem> kept;
  std::set<std::tuple<std::string, int, std::string>> seen;
  for (auto& p : problems_) {
    if (seen.insert({p.file, p.line, p.message}).second) kept.push_back(std::move(p));
  }
  problems_.clear();
  std::stable_sort(kept.begin(), kept.end(), [](const Problem& a, const Problem& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return kept;
}

}  // namespace dezodi::cli
