/*
 * Lists the functions that the definition file names, checks each one's section, then measures the
 * command and default sections against what those functions declare. Checker::Run drives the
 * passes: an enabled function of a known type goes into loaded_, the texts that functions, labels
 * and schemes refer to go into uses_, and findings gather in problems_. The strings files come
 * after these passes, because only then is uses_ complete. File joins two views of one INI file,
 * with values from the profile reader and line numbers from an index.
 */
#include "data_checker.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "datafiles/data_file_vocabulary.h"
#include "ini_index.h"
#include "platform/text.h"

namespace dezodi::cli {
namespace {

using namespace vocabulary;

// Stands for an absent key: no data file holds it.
const char kAbsent[] =
    "\x01"
    "absent"
    "\x01";

// The id in signed form, as section names and keys carry it: 4294967292 gives "-4".
std::string Id(uint32_t id) { return std::to_string(static_cast<int32_t>(id)); }

// The library's reading of a header line's number (see the function
// definition reader): after the first characters of the first field.
int32_t HeaderNumber(const std::string& field) {
  // A field with nothing after the prefix counts as function 0. The prefix is skipped by length
  // and not compared, so a mark further along in the field shifts what is read as the number.
  if (field.size() <= kHeaderPrefixChars) return 0;
  size_t i = kHeaderPrefixChars;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  // The magnitude is held at this limit after each digit, so a long number can't overflow. The
  // negative side reaches one further: "-2147483648" is kept, while "4294967292" becomes
  // 2147483647 and not -4. Without any digit the result is 0.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t magnitude = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    magnitude = std::min(limit, magnitude * 10 + (field[i] - '0'));
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// Only the relative part is converted, as `dir` is already in the platform's form. On POSIX
// "data\data.ini" under "/opt/x" becomes "/opt/x/data/data.ini".
std::string NativePath(const std::string& dir, const std::string& relative) {
  std::string rel = relative;
#ifndef _WIN32
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return dir + "/" + rel;
#else
  return dir + "\\" + rel;
#endif
}

// A file's name in messages: with the platform's separator.
std::string ShownName(std::string relative) {
#ifndef _WIN32
  std::replace(relative.begin(), relative.end(), '\\', '/');
#endif
  return relative;
}

// One INI file as the checker sees it: its values through the profile
// reader, its lines through the index.
class File {
 public:
  File(platform::ProfileReader& reader, const std::string& dir, const std::string& relative)
      : reader_(reader), relative_(ShownName(relative)), path_(NativePath(dir, relative)) {
    readable_ = index_.Load(path_);
  }

  bool readable() const { return readable_; }
  const std::string& name() const { return relative_; }
  const std::string& path() const { return path_; }
  const IniIndex& index() const { return index_; }

  bool Has(const std::string& section, const std::string& key) const {
    // Reads the key with the marker as default; getting the marker back means the reader found no
    // such key. Presence is thus judged by the same reader that supplies the values, not by the
    // index.
    return Text(section, key, kAbsent) != kAbsent;
  }
  std::string Text(const std::string& section, const std::string& key,
                   const std::string& default_text) const {
    ZELCHAR buffer[256];
    reader_.ReadProfileText(FromUtf8(section), FromUtf8(key), FromUtf8(default_text), buffer, 256,
                            FromUtf8(path_));
    return ToUtf8(FromBuffer(buffer, 256));
  }
  int32_t Int(const std::string& section, const std::string& key, int32_t default_value) const {
    return static_cast<int32_t>(
        reader_.ReadProfileInt(FromUtf8(section), FromUtf8(key), default_value, FromUtf8(path_)));
  }
  // Without a key, this gives the line of the section itself. Callers take 0 to mean that there is
  // no line to name.
  int Line(const std::string& section, const std::string& key = "") const {
    return key.empty() ? index_.SectionLine(section) : index_.LineOf(section, key);
  }

 private:
  platform::ProfileReader& reader_;
  std::string relative_;
  std::string path_;
  IniIndex index_;
  bool readable_ = false;
};

// What the later passes need to know of a function that CheckFunction accepted. `parameters` is 1
// for select on/off and 2 for switch power status; for the former choices[1] stays 0.
struct LoadedFunction {
  uint32_t id = 0;
  int32_t type = 0;
  int32_t parameters = 0;
  int32_t choices[2] = {0, 0};  // AC, DC
};

// A key of a strings file that the data files use, and where.
struct StringUse {
  std::string section;  // "Function", "Label", "Scheme"
  std::string key;
  std::string file;
  int line = 0;
};

// Meant for one Run(): the result vectors are filled and not cleared, so a second run would add
// the same findings again.
class Checker {
 public:
  Checker(platform::ProfileReader& reader, platform::TextFileReader& lines, const std::string& dir,
          const DataFileNames& names)
      : reader_(reader), lines_(lines), dir_(dir), names_(names) {}

  std::vector<Problem> Run() {
    File functions(reader_, dir_, names_.functions);
    std::vector<std::pair<uint32_t, int>> listed;
    // Without a readable definition file there are no functions to measure the other sections
    // against, so the unreadable file is the only problem returned.
    if (!List(functions, &listed)) return problems_;
    for (const auto& [id, line] : listed) CheckFunction(functions, id, line);

    File commands(reader_, dir_, names_.commands);
    File defaults(reader_, dir_, names_.defaults);
    for (const auto& f : loaded_) {
      CheckCommands(commands, f);
      CheckDefaults(defaults, functions, f);
    }
    CheckStringsFiles();

    // The three names may be the same file, as they are by default. The set keeps its repeated
    // keys from being reported three times.
    std::set<std::string> seen;
    for (const File* file : {&functions, &commands, &defaults}) {
      if (seen.insert(file->name()).second) ReportDuplicates(*file);
    }
    std::stable_sort(problems_.begin(), problems_.end(), [](const Problem& a, const Problem& b) {
      return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return problems_;
  }

 private:
  void Report(const std::string& file, int line, const std::string& message) {
    problems_.push_back({file, line, message});
  }

  // The listing pass, as the library makes it.
  bool List(const File& file, std::vector<std::pair<uint32_t, int>>* listed) {
    int line_number = 0;
    std::map<uint32_t, int> first_line;
    bool read = lines_.ReadLines(FromUtf8(file.path()), [&](const std::string& line) {
      // Counted before the empty-line test, so that the numbers match the lines of the file.
      ++line_number;
      if (line.empty()) return;
      std::string field = line.substr(0, line.find(','));
      // The mark counts anywhere in the text before the first comma. A header that is indented or
      // commented out is therefore still listed, and reported just below.
      if (field.find(kHeaderMark) == std::string::npos) return;
      uint32_t id = static_cast<uint32_t>(HeaderNumber(field));
      if (field.rfind(kHeaderMark, 0) != 0) {
        Report(file.name(), line_number,
               "\"[Function\" does not start the line: the library reads it as function " + Id(id));
      }
      // Compares the numbers read, not the text: two headers without digits both give 0 and so
      // count as a repeat. A repeated id is not listed again, which keeps CheckFunction to one
      // call per function.
      auto [it, inserted] = first_line.emplace(id, line_number);
      if (!inserted) {
        Report(file.name(), line_number,
               "function " + Id(id) + " is listed again (first at line " +
                   std::to_string(it->second) + ")");
        return;
      }
      listed->push_back({id, line_number});
    });
    if (!read) {
      Report(file.name(), 0, "cannot be read: the library lists no function");
      return false;
    }
    return true;
  }

  void CheckFunction(const File& file, uint32_t id, int header_line) {
    const std::string section = kFunctionSection + Id(id);
    // A missing Enable reads as kNone, so absent and wrong values share one branch and Has() tells
    // them apart for the message. A function that fails here gets no further checks, and its name
    // and labels are not looked up in the strings files.
    int32_t enable = file.Int(section, kEnableKey, kNone);
    if (enable != 1) {
      Report(file.name(),
             file.Line(section, kEnableKey) ? file.Line(section, kEnableKey) : header_line,
             section + " is listed but not enabled (Enable " +
                 (file.Has(section, kEnableKey) ? "is " + std::to_string(enable) : "is missing") +
                 ")");
      return;
    }
    LoadedFunction f;
    f.id = id;
    f.type = file.Int(section, kTypeKey, 0);
    if (f.type != kSelectOnOffType && f.type != kSwitchPowerStatusType) {
      Report(file.name(), file.Line(section, kTypeKey) ? file.Line(section, kTypeKey) : header_line,
             section + ": type " + std::to_string(f.type) +
                 " is neither 1 (select on/off) nor 2 (switch power status): the library "
                 "makes no function of it");
      return;
    }
    f.parameters = f.type == kSelectOnOffType ? 1 : 2;
    // The name's key is built from the id and not read from a value, so the header line is the
    // place to point at.
    uses_.push_back({kFunctionSection, kFunctionNameKey + Id(id), file.name(), header_line});
    f.choices[0] = CheckChoices(file, section, kAcSide);
    if (f.type == kSwitchPowerStatusType) f.choices[1] = CheckChoices(file, section, kDcSide);
    loaded_.push_back(f);
  }

  // ACCount/DCCount and their labels and options; the number of choices.
  int32_t CheckChoices(const File& file, const std::string& section, const std::string& side) {
    const std::string count_key = side + kCountKey;
    int32_t count = file.Int(section, count_key, 0);
    int count_line = file.Line(section, count_key);
    if (count > kMaxEntries) {
      Report(file.name(), count_line,
             section + ": " + count_key + "=" + std::to_string(count) +
                 " is more than the library reads (" + std::to_string(kMaxEntries) + ")");
      // Lowered after the report so that the loop below looks only at the entries the library
      // reads.
      count = kMaxEntries;
    }
    // A missing or negative count skips the loop and gives 0 choices.
    for (int32_t i = 0; i < count; ++i) {
      for (const char* what : {kLabelKey, kOptionKey}) {
        std::string key = side + what + std::to_string(i);
        if (!file.Has(section, key)) {
          Report(file.name(), count_line,
                 section + ": " + count_key + "=" + std::to_string(count) + " but " + key +
                     " is missing");
        } else if (std::string(what) == kLabelKey) {
          // The label's value, not its own key name, is what must exist in the strings file's
          // label section.
          uses_.push_back(
              {kLabelSection, file.Text(section, key, ""), file.name(), file.Line(section, key)});
        }
      }
    }
    // The declared count, even if some entries are missing: with a count of 3 and no option 2 this
    // still gives 3, and CheckPosition finds the gap by looking for the option itself.
    return std::max(count, 0);
  }

  void CheckCommands(const File& file, const LoadedFunction& f) {
    const std::string section = kCommandSection + Id(f.id);
    // A missing Count reads as 0, so a function without command records passes without a report.
    int32_t count = file.Int(section, kCountKey, 0);
    int count_line = file.Line(section, kCountKey);
    if (count > kMaxEntries) {
      Report(file.name(), count_line,
             section + ": Count=" + std::to_string(count) + " is more than the library reads (" +
                 std::to_string(kMaxEntries) + ")");
      count = kMaxEntries;
    }
    for (int32_t k = 0; k < count; ++k) {
      const std::string n = std::to_string(k);
      // Key names end in the record number; the two parameter keys add 0 or 1 after it, so those
      // of record 2 end in 20 and 21. CheckCommands relies on this order: the Id key is at 0, the
      // parameter keys at 1 and 2.
      const std::string keys[] = {kIdKey + n,    kParamKey + n + "0", kParamKey + n + "1",
                                  kEventKey + n, kStateKey + n,       kFlagKey + n};
      bool any = false;
      for (const auto& key : keys) any = any || file.Has(section, key);
      if (!any) {
        Report(file.name(), count_line,
               section + ": Count=" + std::to_string(count) + " but record " + n +
                   " has none of its keys");
        // One report covers an empty record; going on would add another for its Id key.
        continue;
      }
      if (!file.Has(section, keys[0])) {
        Report(file.name(), count_line,
               section + ": " + keys[0] + " is missing (its Id reads as 0)");
      }
      for (int digit = 0; digit < 2; ++digit) {
        const std::string& key = keys[1 + digit];
        // The unsigned cast lets one comparison catch negative positions too: -1 becomes
        // 4294967295, which is beyond 1 or 2 parameters, and the message casts it back to show -1.
        // A missing key reads as 0, which is in range because a loaded function has at least one
        // parameter.
        uint32_t position = static_cast<uint32_t>(file.Int(section, key, 0));
        if (position >= static_cast<uint32_t>(f.parameters)) {
          Report(file.name(), file.Line(section, key),
                 section + ": " + key + "=" + std::to_string(static_cast<int32_t>(position)) +
                     " is beyond the parameters of function " + Id(f.id) + " (" +
                     std::to_string(f.parameters) + "): the record gets 0");
        }
      }
    }
  }

  // A choice position of parameter `parameter` against the option list the
  // default reader takes it from.
  void CheckPosition(const File& defaults, const File& functions, const LoadedFunction& f,
                     const std::string& section, const std::string& key, int32_t parameter) {
    // Negative positions turn into huge unsigned ones and fail the range test below. Callers make
    // sure that the key exists, so its line can be named.
    uint32_t position = static_cast<uint32_t>(defaults.Int(section, key, kNone));
    int line = defaults.Line(section, key);
    const std::string function_section = kFunctionSection + Id(f.id);
    const std::string side = parameter == 0 ? kAcSide : kDcSide;
    int32_t count = f.choices[parameter == 0 ? 0 : 1];
    // Being below the count is not enough, since the option key itself may be missing. With 3
    // choices, position 3 is reported at once, and position 2 only if its option is absent.
    if (position >= static_cast<uint32_t>(count) ||
        !functions.Has(function_section, side + kOptionKey + std::to_string(position))) {
      Report(defaults.name(), line,
             section + ": " + key + "=" + std::to_string(static_cast<int32_t>(position)) +
                 " is beyond the " + side + " choices of function " + Id(f.id) + " (" +
                 std::to_string(count) + "): the default reads as 999");
    }
  }

  void CheckDefaults(const File& defaults, const File& functions, const LoadedFunction& f) {
    const std::string section = kDefaultSection + Id(f.id);
    // Goes through every possible OS scheme number and skips gaps, unlike the named schemes
    // further down, where the first gap ends the list.
    for (int j = 0; j < kSchemeEntries; ++j) {
      const std::string n = std::to_string(j);
      if (!defaults.Has(section, kOsSchemeKey + n)) continue;
      for (int32_t k = 0; k < f.parameters; ++k) {
        std::string key = kOsParamKey + n + std::to_string(k);
        if (!defaults.Has(section, key)) continue;  // position 0 by default
        CheckPosition(defaults, functions, f, section, key, k);
      }
      // An OS scheme entry always gives two values; for a select on/off
      // function the second comes from a DCOption key it has no use for,
      // and is stored as its "param1".
      if (f.type == kSelectOnOffType) {
        // Without the second parameter key the position is 0, so DCOption0 is the key looked for.
        int32_t p = defaults.Int(section, kOsParamKey + n + "1", 0);
        if (!functions.Has(kFunctionSection + Id(f.id), kDcOptionKey + std::to_string(p))) {
          Report(defaults.name(), defaults.Line(section, kOsSchemeKey + n),
                 section + ": OSScheme" + n +
                     " of a select on/off function also gives a second "
                     "value, from DCOption" +
                     std::to_string(p) + ", which is missing (999)");
        }
      }
    }
    for (int i = 0; i < kSchemeEntries; ++i) {
      const std::string n = std::to_string(i);
      std::string scheme_key = defaults.Text(section, kSchemeKey + n, kEndOfList);
      // The first missing number ends the list: with Scheme0 and Scheme2 but no Scheme1, only
      // Scheme0 is checked.
      if (scheme_key == kEndOfList) break;
      // The entry's value is a key into the strings files' scheme section, so it is noted for
      // CheckStringsFiles.
      uses_.push_back(
          {kSchemeSection, scheme_key, defaults.name(), defaults.Line(section, kSchemeKey + n)});
      for (int32_t j = 0; j < f.parameters; ++j) {
        std::string key = kParamKey + n + std::to_string(j);
        if (!defaults.Has(section, key)) {
          Report(defaults.name(), defaults.Line(section, kSchemeKey + n),
                 section + ": Scheme" + n + " has no " + key + ": the default reads as 999");
          continue;
        }
        CheckPosition(defaults, functions, f, section, key, j);
      }
    }
    for (int32_t j = 0; j < f.parameters; ++j) {
      std::string key = kParamKey + std::to_string(j);
      if (!defaults.Has(section, key)) {
        int line = defaults.Line(section);
        Report(defaults.name(), line,
               section + ": no general default " + key + " for function " + Id(f.id) +
                   ": in schemes without an OS or named entry the function has no values");
        continue;
      }
      CheckPosition(defaults, functions, f, section, key, j);
    }
  }

  void CheckStringsFiles() {
    std::vector<std::string> languages;
    std::error_code ec;
    // If the directory can't be opened, the error code leaves the loop with nothing to visit, and
    // the missing fallback file is then reported. A subdirectory counts as a language only if it
    // holds a strings file.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::u8path(dir_), ec)) {
      if (entry.is_directory(ec) &&
          std::filesystem::is_regular_file(entry.path() / kStringsFile, ec))
        languages.push_back(entry.path().filename().u8string());
    }
    std::sort(languages.begin(), languages.end());
    if (std::find(languages.begin(), languages.end(), kFallbackLanguage) == languages.end()) {
      Report(ShownName(std::string(kFallbackLanguage) + "\\" + kStringsFile), 0,
             "missing: it is the fallback for every language without its own file");
    }
    for (const auto& language : languages) {
      File strings(reader_, dir_, language + "\\" + kStringsFile);
      const std::string shown = strings.name();
      // Fresh for each language, so a text missing from two languages is reported for both, but
      // once per file however many functions use it. The place named is its first use.
      std::set<std::pair<std::string, std::string>> reported;
      for (const auto& use : uses_) {
        if (strings.Has(use.section, use.key) || !reported.insert({use.section, use.key}).second)
          continue;
        // The line is that of the section where the key belongs, as the key itself has none.
        Report(shown, strings.Line(use.section),
               "no " + use.key + " in section [" + use.section + "] (used at " + use.file + ":" +
                   std::to_string(use.line) + ")");
      }
      ReportDuplicates(strings);
    }
  }

  void ReportDuplicates(const File& file) {
    const std::string& name = file.name();
    for (const auto& d : file.index().duplicates()) {
      // An empty key marks a repeated section; otherwise it is a key repeated within its section.
      if (d.key.empty()) {
        Report(name, d.line,
               "section [" + d.section + "] appears again (first at line " +
                   std::to_string(d.first_line) + "); only the first is read");
      } else {
        Report(name, d.line,
               "[" + d.section + "] " + d.key + " appears again (first at line " +
                   std::to_string(d.first_line) + "); only the first is read");
      }
    }
  }

  platform::ProfileReader& reader_;
  platform::TextFileReader& lines_;
  std::string dir_;
  DataFileNames names_;
  std::vector<Problem> problems_;
  std::vector<LoadedFunction> loaded_;
  std::vector<StringUse> uses_;
};

}  // namespace

std::vector<Problem> CheckDataFiles(platform::ProfileReader& reader,
                                    platform::TextFileReader& lines, const std::string& dir,
                                    const DataFileNames& names) {
  // A new Checker for each call, so no findings carry over from an earlier one.
  return Checker(reader, lines, dir, names).Run();
}

}  // namespace dezodi::cli
