// The listing pass and the "Function%i" sections.
#include <algorithm>
#include <map>
#include <set>

#include "checks/section_checks.h"

namespace dezodi::cli {
namespace {

using namespace names;

// Three bytes long; ListLine skips them with substr(3), so the two must agree.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// The library's reading of a header line's number (see the function
// definition reader): after the first kHeaderPrefixChars characters of the first field.
int32_t HeaderNumber(const std::string& field) {
  // The prefix is skipped by count, whatever those characters are. Text in front of the header
  // mark therefore shifts the place where the number is read, and a field with nothing after the
  // prefix gives 0.
  if (field.size() <= kHeaderPrefixChars) return 0;
  size_t i = kHeaderPrefixChars;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  // The magnitude is capped at every digit, so the 64-bit product cannot overflow however long the
  // number is. 4294967295 ends as 2147483647, while -2147483648 is kept exactly, since the
  // negative limit is one higher. Reading stops at the first character that is no digit, so "12]"
  // gives 12 and "x]" gives 0.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t magnitude = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    magnitude = std::min(limit, magnitude * 10 + (field[i] - '0'));
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// Works in two steps: ListLine takes the raw lines in order and collects identifiers, then
// CheckListed examines the section of each one kept. The file, the findings and the list are
// borrowed and must outlive the checker.
class DefinitionChecker {
 public:
  DefinitionChecker(const CheckedFile& file, Findings& findings, FunctionList* list)
      : file_(file), findings_(findings), list_(list) {
    // These line numbers come from IniIndex and are compared with the ones passed to ListLine, so
    // both must count lines from 1 in the same way.
    for (const auto& odd : file.index().unclosed_headers()) unclosed_lines_.insert(odd.line);
  }

  // One line of the listing pass.
  void ListLine(const std::string& line, int number) {
    if (line.empty()) return;
    // Only the text before the first comma is searched. Comment signs are not looked at, so a
    // header behind ";" is still listed, with the error that the mark does not start the line.
    const std::string field = line.substr(0, line.find(','));
    if (field.find(kHeaderMark) == std::string::npos) return;
    const uint32_t id = static_cast<uint32_t>(HeaderNumber(field));
    if (field.rfind(kHeaderMark, 0) != 0) {
      if (number == 1 && field.rfind(std::string(kUtf8Mark) + kHeaderMark, 0) == 0) {
        const std::string meant = Id(static_cast<uint32_t>(HeaderNumber(field.substr(3))));
        findings_.Error(file_.name(), number,
                        "a UTF-8 byte order mark (EF BB BF) stands before the first header: "
                        "the library lists function " +
                            Id(id) + " instead of " + meant +
                            ", and the Windows profile reader loses section [Function" + meant +
                            "]; save the file without the mark");
        list_->headers.push_back(id);
        return;  // what follows from it is no news
      } else {
        findings_.Error(file_.name(), number,
                        "\"[Function\" does not start the line: the library reads it as "
                        "function " +
                            Id(id));
      }
    }
    // Takes repeats too, whereas `listed_` gets an identifier once at most.
    list_->headers.push_back(id);
    // emplace keeps the existing entry on a repeat, so `it->second` is still the line of the first
    // header.
    auto [it, inserted] = first_line_.emplace(id, number);
    if (!inserted) {
      findings_.Error(file_.name(), number,
                      "function " + Id(id) + " is listed again (first at line " +
                          std::to_string(it->second) + ")");
      return;
    }
    // Reported with the file's form: the profile reader sees no section.
    if (unclosed_lines_.count(number)) return;
    listed_.push_back({id, number});
  }

  void CheckListed() {
    for (const auto& [id, line] : listed_) CheckFunction(id, line);
  }

  // Asks `first_line_` and not `listed_`: unclosed headers are missing from `listed_`, yet the
  // library does list a function from them.
  bool any_header() const { return !first_line_.empty(); }

 private:
  // A chain of gates: Enable missing, 0, or other than 1, then an unknown type. Each gives one
  // finding, calls StopReading for the section and returns, so only a function that passes them
  // all reaches `functions` and `uses`.
  void CheckFunction(uint32_t id, int header_line) {
    const std::string section = kFunctionSection + Id(id);
    // kNone stands in for a missing key. The value is not looked at until Has has shown that the
    // key is there.
    const int32_t enable = file_.Number(section, kEnableKey, kNone, findings_);
    const int enable_line = file_.Line(section, kEnableKey, header_line);
    if (!file_.Has(section, kEnableKey)) {
      findings_.Error(file_.name(), header_line,
                      section + " has no Enable key: the library leaves the function out",
                      {file_.name(), section, kEnableKey});
      file_.StopReading(section);
      return;
    }
    if (enable == 0) {
      findings_.Warning(file_.name(), enable_line,
                        section + " is not enabled (Enable=0): the library leaves it out");
      file_.StopReading(section);
      return;
    }
    if (enable != 1) {
      findings_.Error(file_.name(), enable_line,
                      section + ": Enable=" + std::to_string(enable) +
                          " is not 1: the library leaves the function out");
      file_.StopReading(section);
      return;
    }
    CheckedFunction f;
    f.id = id;
    f.file = file_.name();
    f.header_line = header_line;
    f.type = file_.Number(section, kTypeKey, 0, findings_);
    if (f.type != kSelectOnOffType && f.type != kSwitchPowerStatusType) {
      findings_.Error(file_.name(), file_.Line(section, kTypeKey, header_line),
                      section + ": type " + std::to_string(f.type) +
                          " is neither 1 (select on/off) nor 2 (switch power status): the "
                          "library makes no function of it");
      file_.StopReading(section);
      return;
    }
    // The values are not used; the calls are made for what Number may add to the findings.
    file_.Number(section, kGroupKey, 0, findings_);
    file_.Number(section, kFlagKey, 0, findings_);
    // One parameter per power source: type 1 has a single set of choices, read from the AC keys,
    // and type 2 has AC and DC. For type 1 `choices[1]` stays 0.
    f.parameters = f.type == kSelectOnOffType ? 1 : 2;
    // Queues the function's name for CheckStringsFiles, which looks the key up in every language.
    list_->uses.push_back({kFunctionSection, kFunctionNameKey + Id(id), file_.name(), header_line});
    f.choices[0] = CheckChoices(section, kAcSide);
    if (f.type == kSwitchPowerStatusType) {
      f.choices[1] = CheckChoices(section, kDcSide);
    } else if (file_.Has(section, std::string(kDcSide) + kCountKey)) {
      findings_.Warning(file_.name(), file_.Line(section, std::string(kDcSide) + kCountKey),
                        section +
                            " is of type 1 (select on/off): the library reads no DC "
                            "choices for it, and ignores DCCount");
    }
    list_->functions.push_back(f);
  }

  // ACCount/DCCount and their labels and options; the number of choices.
  int32_t CheckChoices(const std::string& section, const std::string& side) {
    const std::string count_key = side + kCountKey;
    int32_t count = file_.Number(section, count_key, 0, findings_);
    const int count_line = file_.Line(section, count_key);
    // The cap also bounds the loop below, so a huge count in the file cannot produce a flood of
    // missing-key errors.
    if (count > kMaxEntries) {
      findings_.Error(file_.name(), count_line,
                      section + ": " + count_key + "=" + std::to_string(count) +
                          " is more than the library reads (" + std::to_string(kMaxEntries) + ")");
      count = kMaxEntries;
    }
    const std::string promise = section + ": " + count_key + "=" + std::to_string(count);
    std::map<int32_t, int32_t> first_choice;  // option value -> position
    // Entries are numbered from 0: a count of 2 asks for numbers 0 and 1. A negative count skips
    // the loop.
    for (int32_t i = 0; i < count; ++i) {
      const std::string label_key = side + kLabelKey + std::to_string(i);
      const std::string option_key = side + kOptionKey + std::to_string(i);
      if (!file_.Has(section, label_key)) {
        findings_.Error(file_.name(), count_line, promise + " but " + label_key + " is missing",
                        {file_.name(), section, label_key});
      } else if (std::string label = file_.Text(section, label_key, ""); label.empty()) {
        findings_.Error(file_.name(), file_.Line(section, label_key),
                        section + ": " + label_key + " is empty: the choice has no label");
      } else {
        // The label's value is itself a key, to be found in the kLabelSection section of each
        // strings file.
        list_->uses.push_back({kLabelSection, label, file_.name(), file_.Line(section, label_key)});
      }
      if (!file_.Has(section, option_key)) {
        findings_.Error(file_.name(), count_line, promise + " but " + option_key + " is missing",
                        {file_.name(), section, option_key});
        // A missing option must not reach `first_choice`: its default of 0 would clash with a real
        // option of value 0.
        continue;
      }
      const int32_t value = file_.Number(section, option_key, 0, findings_);
      // With the values 5, 7, 5 the third emplace fails and `it->second` is 0, so the error at
      // option 2 names option 0. Further repeats are also compared with the first.
      auto [it, inserted] = first_choice.emplace(value, i);
      if (!inserted) {
        findings_.Error(file_.name(), file_.Line(section, option_key),
                        section + ": " + option_key + " has the value " + std::to_string(value) +
                            " of " + side + kOptionKey + std::to_string(it->second) +
                            ": a stored value cannot tell the two choices apart");
      }
    }
    // A negative count becomes 0. Missing labels or options do not lower the result, which is the
    // count the file states, capped at kMaxEntries.
    return std::max(count, 0);
  }

  const CheckedFile& file_;
  Findings& findings_;
  FunctionList* list_;
  // Lines that start with "[" but have no "]"; ListLine lists them but keeps them from
  // CheckFunction.
  std::set<int> unclosed_lines_;
  // Identifier to the line of its first header, for spotting repeats.
  std::map<uint32_t, int> first_line_;
  // Identifier and header line of the sections still to be checked, in file order.
  std::vector<std::pair<uint32_t, int>> listed_;
};

bool IsUtf16(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf16LeMark || encoding == TextEncoding::kUtf16BeMark ||
         encoding == TextEncoding::kUtf16NoMark;
}

}  // namespace

// The early exits run from the coarsest cause to the finest, so a file that lists nothing gets the
// reason that explains it rather than only "no header line".
bool CheckFunctionDefinitions(const CheckedFile& file, DataFileReader& lines, Findings& findings,
                              FunctionList* list) {
  if (!file.readable()) {
    findings.Error(file.name(), 0, "cannot be read: the library lists no function");
    return false;
  }
  const TextEncoding encoding = file.index().encoding();
  if (encoding == TextEncoding::kEmpty) {
    findings.Error(file.name(), 0, "is empty: the library lists no function");
    return false;
  }
  // In UTF-16 every ASCII character is paired with a NUL byte, so a search for the header mark as
  // 8-bit text cannot match.
  if (IsUtf16(encoding)) {
    findings.Error(file.name(), 1,
                   std::string("is ") + TextEncodingName(encoding) +
                       ": the library finds the function headers by reading this file as "
                       "8-bit text, and lists no function; save it as 8-bit text");
    return false;
  }
  DefinitionChecker checker(file, findings, list);
  int number = 0;
  // The counter is raised before each call, so the first line is number 1, as in IniIndex.
  bool read =
      lines.Lines(file.path(), [&](const std::string& line) { checker.ListLine(line, ++number); });
  if (!read) {
    findings.Error(file.name(), 0, "cannot be read: the library lists no function");
    return false;
  }
  if (!checker.any_header()) {
    findings.Error(file.name(), 0,
                   "has no [Function...] header line: the library lists no function");
    return false;
  }
  // Has to follow the reading of the lines, because only ListLine fills what this walks through.
  checker.CheckListed();
  return true;
}

}  // namespace dezodi::cli
