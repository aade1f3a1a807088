// The form of a data or strings file: its encoding as both platforms'
// profile readers take it, lines that read otherwise than they look, and
// repeats.
#include "checks/mixed_encoding.h"
#include "checks/section_checks.h"

namespace dezodi::cli {
namespace {

using namespace names;

// Closing advice shared by the encoding messages. It is a char array, so where it follows a plain
// literal it has to be wrapped in std::string: two character pointers cannot be added.
constexpr char kPortable[] = "save it as UTF-16LE with a byte order mark, which every reader takes";

// Where a key line without a header of its own lands.
std::string Within(const std::string& section) {
  return section.empty() ? std::string("before the first section") : "in [" + section + "]";
}

// Adds at most one finding for the whole file, chosen by the encoding alone. `definitions`
// silences the UTF-16 cases and one UTF-8 case that the listing pass reports itself; the remaining
// cases ignore it.
void CheckEncoding(const CheckedFile& file, bool definitions, Findings& findings) {
  const IniIndex& index = file.index();
  const std::string& name = file.name();
  const std::string first = index.first_line();
  const bool first_line_counts = !first.empty() && first[0] != ';' && first[0] != '#';
  const std::string at = " (line " + std::to_string(index.first_non_ascii_line()) + ")";
  switch (index.encoding()) {
    case TextEncoding::kEmpty:
    case TextEncoding::kAscii:
    case TextEncoding::kUtf16LeMark:
      return;
    case TextEncoding::kUtf16NoMark:
      // The listing pass has said so for the definition file.
      if (!definitions) {
        findings.Error(name, 0,
                       "is UTF-16 without a byte order mark: the profile reader reads no usable "
                       "text from it; " +
                           std::string(kPortable));
      }
      return;
    case TextEncoding::kUtf16BeMark:
      if (!definitions) {
        findings.Warning(name, 0,
                         "is UTF-16BE: read right here, but the Windows profile reader takes "
                         "only UTF-16LE; " +
                             std::string(kPortable));
      }
      return;
    case TextEncoding::kUtf8Mark:
      // A header on the first line of the definition file: the listing
      // pass has said so.
      if (definitions && first.find(kHeaderMark) != std::string::npos) return;
      if (first_line_counts) {
        findings.Warning(name, 1,
                         "starts with a UTF-8 byte order mark: read right here, but the Windows "
                         "profile reader reads the mark as three characters of the first line "
                         "and loses \"" +
                             first + "\"; " + kPortable);
      } else if (index.first_non_ascii_line()) {
        findings.Warning(name, index.first_non_ascii_line(),
                         "is UTF-8 with a byte order mark: read right here, but the Windows "
                         "profile reader does not take the mark and garbles every character "
                         "beyond ASCII" +
                             at + "; " + kPortable);
      }
      return;
    case TextEncoding::kUtf8NoMark:
#ifdef _WIN32
      // An error in the Windows build, whose own reader garbles the text, and a warning elsewhere.
      // In the sample, the bytes C3 BC are one character in UTF-8; read as two characters and
      // written out again they become C3 83 and C2 BC. The "h" after \xBC ends the escape because
      // it is no hex digit; a letter from a to f there would be taken into it.
      findings.Error(name, index.first_non_ascii_line(),
                     "is UTF-8 without a byte order mark: the profile reader reads it in the "
                     "ANSI code page and garbles every character beyond ASCII (\"K\xC3\xBChlung\" "
                     "reads \"K\xC3\x83\xC2\xBChlung\"); " +
                         std::string(kPortable));
#else
      findings.Warning(name, index.first_non_ascii_line(),
                       "is UTF-8 without a byte order mark: read right here, but the Windows "
                       "profile reader reads it in the ANSI code page and garbles every "
                       "character beyond ASCII (\"K\xC3\xBChlung\" reads "
                       "\"K\xC3\x83\xC2\xBChlung\"); " +
                           std::string(kPortable));
#endif
      return;
    case TextEncoding::kEightBit:
      findings.Warning(name, index.first_non_ascii_line(),
                       "is 8-bit text beyond ASCII: the profile reader reads it in code page "
                       "1252 on POSIX and in the system's ANSI code page on Windows, so its "
                       "characters differ by locale; " +
                           std::string(kPortable));
      return;
  }
}

}  // namespace

// Findings are added by kind, not in line order: encoding first, then unclosed headers, lines
// without "=", and repeats.
void CheckFileForm(const CheckedFile& file, bool definitions, Findings& findings) {
  const std::string& name = file.name();
  CheckEncoding(file, definitions, findings);
  // Its lines as the index splits them mean nothing: the encoding is the finding.
  if (file.index().encoding() == TextEncoding::kUtf16NoMark) return;
  // Does nothing unless the encoding is kEightBit. CheckEncoding has then warned about the file as
  // a whole, and this adds the single lines that hold UTF-8.
  CheckUtf8InEightBitFile(file, findings);
  // An unclosed function header is left out of CheckFunction by DefinitionChecker, which relies on
  // the error given here; dropping this branch would leave such a function unreported.
  for (const auto& odd : file.index().unclosed_headers()) {
    if (definitions && odd.text.find(kHeaderMark) != std::string::npos) {
      findings.Error(name, odd.line,
                     "\"" + odd.text +
                         "\" has no closing \"]\": the library lists a function "
                         "from the line, but the profile reader sees no section there, so the "
                         "function is not enabled");
    } else {
      // `odd.section` is the last properly closed header above the line. With "[A]" followed by
      // "[B" and "x=1", the key x belongs to [A].
      findings.Error(name, odd.line,
                     "\"" + odd.text +
                         "\" has no closing \"]\": the profile reader reads a key "
                         "line, and the keys below it stay " +
                         Within(odd.section));
    }
  }
  // Unclosed headers are not in this list even when they lack "=", so a line gets one of the two
  // errors, not both.
  for (const auto& odd : file.index().lines_without_equals()) {
    findings.Error(name, odd.line,
                   "\"" + odd.text + "\" " + Within(odd.section) +
                       " has no \"=\": the profile reader reads no value from it");
  }
  for (const auto& d : file.index().duplicates()) {
    if (d.key.empty()) {
      findings.Error(name, d.line,
                     "section [" + d.section + "] appears again (first at line " +
                         std::to_string(d.first_line) + "); only the first is read");
    } else {
      findings.Error(name, d.line,
                     "[" + d.section + "] " + d.key + " appears again (first at line " +
                         std::to_string(d.first_line) + "); only the first is read");
    }
  }
}

}  // namespace dezodi::cli
