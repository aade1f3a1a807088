// The INI conformance manifest (tests/data/conformance/ini): reading its
// queries, running them the way the recording harness called the Windows
// API, and comparing the result lines with the golden ones. Shared by the
// parser's in-process test and the profile-conformance tool; no GoogleTest.
#ifndef DEZODI_TESTS_SUPPORT_PROFILE_MANIFEST_H_
#define DEZODI_TESTS_SUPPORT_PROFILE_MANIFEST_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dezodi/dezodi.h"

namespace dezodi::testing {

// One manifest line: id, file, section, key, default, kind, buffer size.
// Text fields are UTF-8 with the escapes \\ \t \n \r \xNN \uNNNN (one
// UTF-16 unit each); the whole field "<NULL>" stands for a null pointer.
struct ProfileQuery {
  enum class Kind { kText, kInt };
  enum class FileKind {
    kCorpus,  // relative to the corpus directory
    kRaw,     // "raw:NAME": passed as it is (a bare name, ".\name")
    kNull,    // "<NULL>"
  };

  std::string id;
  FileKind file_kind = FileKind::kCorpus;
  ZELString file;
  bool section_null = false;
  bool key_null = false;
  bool default_null = false;
  ZELString section;
  ZELString key;
  ZELString default_text;
  Kind kind = Kind::kText;
  uint32_t buffer_chars = 0;  // kText
  int32_t int_default = 0;    // kInt
};

// Parses a whole manifest; false with a message naming the first bad line.
bool ParseProfileManifest(std::string_view text, std::vector<ProfileQuery>* queries,
                          std::string* error);

// The reader under test, reached by each runner in its own way.
class ProfileQueryTarget {
 public:
  virtual ~ProfileQueryTarget() = default;
  virtual uint32_t ReadText(const ProfileQuery& query, const ZELString& default_text,
                            ZELCHAR* buffer, uint32_t buffer_chars) = 0;
  virtual uint32_t ReadInt(const ProfileQuery& query) = 0;
};

// Runs one query and returns its result line "id kind ret text flags" as
// the harness prints it: a text read goes into a buffer prefilled with a
// sentinel and followed by a guard, so the flags tell whether the result was
// terminated ("nul"/"nonul", "untouched"/"touched" for size 0) and whether
// anything was written past the buffer (",overrun"); a null default is
// passed as "". Queries with a null section, key or file (the enumeration
// and win.ini forms, which the library never uses) are not run: the result
// is empty and *skip_reason says why.
std::string RunProfileQuery(const ProfileQuery& query, ProfileQueryTarget& target,
                            std::string* skip_reason);

// The harness's escaping: \\ \t \n \r, \xNN below U+0020 and for U+007F,
// \uNNNN from U+0080 (surrogates unit by unit).
std::string EscapeProfileText(const ZELCHAR* text, size_t chars);

// The result lines of a golden or result file, in order, keyed by id; lines
// that are blank or start with '#' are skipped.
std::vector<std::pair<std::string, std::string>> ParseProfileResults(std::string_view text);

// A documented difference from the golden file on one platform: the result
// expected instead ("kind ret text flags"), or "*" for any result.
struct ProfileDifference {
  std::string expected;
  std::string reason;
};

// Reads a differences file: lines "platform id reason expected..." (tab
// separated, '#' comments) and keeps those of `platform`, by id.
bool ParseProfileDifferences(std::string_view text, const std::string& platform,
                             std::map<std::string, ProfileDifference>* differences,
                             std::string* error);

// The line a query must give: the difference's when one is documented with
// an exact result, else the golden one. Empty when any result will do.
std::string ExpectedProfileLine(const std::string& id, const std::string& golden_line,
                                const std::map<std::string, ProfileDifference>& differences);

struct ProfileComparison {
  std::vector<std::string> failures;  // each names the id and both lines
  std::vector<std::string> notes;     // documented differences that were seen
  size_t matched = 0;
};

// Compares results with the golden lines under the documented differences.
// Fails on a wrong or missing result, a result without a golden line and a
// documented difference for an id the golden file does not have.
ProfileComparison CompareProfileResults(
    const std::vector<std::pair<std::string, std::string>>& golden,
    const std::map<std::string, std::string>& actual,
    const std::map<std::string, std::string>& skipped,
    const std::map<std::string, ProfileDifference>& differences);

// The whole content of a file (path in UTF-8); false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes);

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_SUPPORT_PROFILE_MANIFEST_H_
