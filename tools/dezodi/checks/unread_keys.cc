#include "checks/unread_keys.h"

#include <algorithm>
#include <set>

namespace dezodi::cli {
namespace {

// The key without its trailing decimal digits, and the digits.
std::pair<std::string, std::string> SplitNumber(const std::string& key) {
  size_t end = key.size();
  while (end > 0 && key[end - 1] >= '0' && key[end - 1] <= '9') --end;
  return {key.substr(0, end), key.substr(end)};
}

// Edits between two names (insert, delete, replace, swap of neighbours).
size_t Distance(const std::string& a, const std::string& b) {
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

}  // namespace

std::string NearestKey(const std::string& key, const std::vector<std::string>& known) {
  const auto [letters, number] = SplitNumber(UpperAscii(key));
  if (letters.empty()) return "";
  const size_t allowed = letters.size() > 5 ? 2 : 1;
  std::string best;
  size_t best_distance = allowed + 1;
  for (const std::string& candidate : known) {
    const auto [candidate_letters, candidate_number] = SplitNumber(UpperAscii(candidate));
    if (candidate_number != number || candidate_letters == letters) continue;
    const size_t distance = Distance(letters, candidate_letters);
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

void CheckUnreadKeys(const CheckedFile& file, Findings& findings) {
  using namespace names;
  // The names the library forms, without their numbers: such a key is no
  // typo; it is unread because of its count or of a key it goes with.
  const std::set<std::string> families = [] {
    std::set<std::string> names;
    for (const std::string& name :
         {std::string(kEnableKey), std::string(kTypeKey), std::string(kGroupKey),
          std::string(kFlagKey), std::string(kCountKey), std::string(kIdKey),
          std::string(kParamKey), std::string(kEventKey), std::string(kStateKey),
          std::string(kOsSchemeKey), std::string(kOsParamKey), std::string(kSchemeKey)})
      names.insert(UpperAscii(name));
    for (const char* side : {kAcSide, kDcSide}) {
      for (const char* what : {kCountKey, kLabelKey, kOptionKey})
        names.insert(UpperAscii(std::string(side) + what));
    }
    return names;
  }();
  for (const auto& [section, reads] : file.reads()) {
    std::vector<std::string> known;
    for (const auto& entry : reads) known.push_back(entry.second);
    // The section as written, for messages.
    std::string shown = section;
    for (const auto& s : file.index().sections()) {
      if (UpperAscii(s.name) == section) shown = s.name;
    }
    struct Unread {
      IniIndex::Key key;
      std::string meant;  // the nearest key read, "" when none is near
      bool family = false;
    };
    std::vector<Unread> unread;
    bool explains_missing = false;
    for (const IniIndex::Key& key : file.index().KeysOf(section)) {
      if (reads.count(UpperAscii(key.name))) continue;
      Unread u{key, "", families.count(SplitNumber(UpperAscii(key.name)).first) != 0};
      if (!u.family) u.meant = NearestKey(key.name, known);
      explains_missing =
          explains_missing || (!u.meant.empty() && !file.index().KeyLine(section, u.meant));
      unread.push_back(u);
    }
    for (const Unread& u : unread) {
      const std::string what = "[" + shown + "] " + u.key.name + ": the library never reads it";
      if (u.meant.empty()) {
        // Left unread by a count or a missing key a typo explains below:
        // that typo is the finding.
        if (!(u.family && (explains_missing || file.Stopped(section))))
          findings.Warning(file.name(), u.key.line, what);
        continue;
      }
      if (file.index().KeyLine(section, u.meant)) {
        findings.Warning(file.name(), u.key.line, what + "; did you mean " + u.meant + "?");
        continue;
      }
      const size_t followed = findings.DropCausedBy({file.name(), shown, u.meant});
      const std::string message = what + "; did you mean " + u.meant + "? " + u.meant +
                                  " is missing, so the library reads its default";
      if (followed) {
        findings.Error(file.name(), u.key.line,
                       message + " (" + std::to_string(followed) + " finding" +
                           (followed == 1 ? " that follows" : "s that follow") +
                           " from it left out)");
      } else {
        findings.Warning(file.name(), u.key.line, message);
      }
    }
  }
}

}  // namespace dezodi::cli
