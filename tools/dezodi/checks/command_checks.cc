// The "Command%i" sections, and sections of that family no function reads.
#include <set>

#include "checks/section_checks.h"

namespace dezodi::cli {
namespace {

using namespace names;

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

}  // namespace

// Checks the records of one function in three steps: the section must exist, its count is read and
// capped, and then the keys of each counted record are tested for presence, number form and range.
// A missing section is reported at the function's header line, as there is no line of its own to
// name.
void CheckCommandSection(const CheckedFile& file, const CheckedFunction& f, Findings& findings) {
  const std::string section = kCommandSection + Id(f.id);
  if (!file.index().SectionLine(section)) {
    findings.Warning(f.file, f.header_line,
                     "function " + Id(f.id) + " has no [" + section + "] section in " +
                         file.name() + ": it gives no command records");
    return;
  }
  // A missing count reads as 0, and with 0 or a negative count the record loop does not run.
  int32_t count = file.Number(section, kCountKey, 0, findings);
  const int count_line = file.Line(section, kCountKey);
  if (count > kMaxEntries) {
    findings.Error(file.name(), count_line,
                   section + ": Count=" + std::to_string(count) +
                       " is more than the library reads (" + std::to_string(kMaxEntries) + ")");
    // Capped after the error, so a huge count does not bring a finding for each record beyond the
    // limit.
    count = kMaxEntries;
  }
  for (int32_t k = 0; k < count; ++k) {
    const std::string n = std::to_string(k);
    // For record 2 the two parameter keys end in 20 and 21, the other four in 2.
    const std::string keys[] = {kIdKey + n,    kParamKey + n + "0", kParamKey + n + "1",
                                kEventKey + n, kStateKey + n,       kFlagKey + n};
    bool any = false;
    for (const auto& key : keys) any = any || file.Has(section, key);
    // One error stands for the whole record; going on would add a second one for its missing Id.
    if (!any) {
      findings.Error(file.name(), count_line,
                     section + ": Count=" + std::to_string(count) + " but record " + n +
                         " has none of its keys");
      continue;
    }
    if (!file.Has(section, keys[0])) {
      findings.Error(file.name(), count_line,
                     section + ": " + keys[0] + " is missing (its Id reads as 0)",
                     {file.name(), section, keys[0]});
    }
    // Called for its findings, not its value; absent keys pass silently.
    for (const auto& key : keys) file.Number(section, key, 0, findings);
    for (int digit = 0; digit < 2; ++digit) {
      const std::string& key = keys[1 + digit];
      // As unsigned, -1 becomes 4294967295, so one comparison catches negative positions too. With
      // 2 parameters, 0 and 1 pass; an absent key counts as 0.
      const uint32_t position = static_cast<uint32_t>(file.Int(section, key, 0));
      if (position >= static_cast<uint32_t>(f.parameters)) {
        findings.Error(file.name(), file.Line(section, key),
                       section + ": " + key + "=" + std::to_string(static_cast<int32_t>(position)) +
                           " is beyond the parameters of function " + Id(f.id) + " (" +
                           std::to_string(f.parameters) + "): the record gets 0");
      }
    }
  }
}

// Sorts the indexed sections by name: those without the prefix or with other text after it are
// skipped, those whose number the library would write differently get one warning, and those whose
// identifier is not in `headers` get another. Names are compared in upper case but shown as
// written.
void CheckUnreadSections(const CheckedFile& file, const std::string& prefix,
                         const std::vector<uint32_t>& headers, Findings& findings) {
  const std::set<uint32_t> known(headers.begin(), headers.end());
  const std::string upper_prefix = Upper(prefix);
  for (const auto& s : file.index().sections()) {
    const std::string name = Upper(s.name);
    if (name.rfind(upper_prefix, 0) != 0) continue;
    std::string number = name.substr(upper_prefix.size());
    size_t digits_from = !number.empty() && number[0] == '-' ? 1 : 0;
    // Also skips a bare prefix and a prefix followed by a lone "-".
    if (number.size() <= digits_from ||
        number.find_first_not_of("0123456789", digits_from) != std::string::npos)
      continue;  // not of the family: "CommandList"
    // The number as the library would form it: a name it cannot form
    // ("Command05", beyond 32 bits) is read by no function.
    int64_t value = 0;
    // Ten digits are enough for 32 bits, and the limit keeps std::stoll from throwing on a longer
    // number.
    bool fits = number.size() - digits_from <= 10;
    if (fits) value = std::stoll(number);
    // Writing the value back finds spellings that differ from plain decimal: "05" gives "5" and
    // "-0" gives "0", so neither fits.
    fits = fits && value >= INT32_MIN && value <= INT32_MAX && std::to_string(value) == number;
    // Negative numbers wrap to match the unsigned identifiers: "-1" is looked up as 4294967295.
    const uint32_t id = static_cast<uint32_t>(static_cast<int32_t>(value));
    if (!fits) {
      findings.Warning(file.name(), s.line,
                       "no function reads [" + s.name + "]: the library names its sections " +
                           prefix + "%i with the identifier in plain decimal");
    } else if (!known.count(id)) {
      findings.Warning(file.name(), s.line,
                       "no function reads [" + s.name + "]: no [Function" + Id(id) +
                           "] header line lists function " + Id(id));
    }
  }
}

}  // namespace dezodi::cli
