// The "Default%i" sections: each position against the option list the
// default reader takes it from.
#include "checks/section_checks.h"

namespace dezodi::cli {
namespace {

using namespace names;

// Checks the default section of one function in three passes: entries by OS scheme, entries by
// scheme name, and the general defaults. The passes share CheckPosition, which compares a position
// with the choices in the definition file. The members are references, so an object must not
// outlive the arguments it was built from.
class DefaultChecker {
 public:
  DefaultChecker(const CheckedFile& defaults, const CheckedFile& functions,
                 const CheckedFunction& f, Findings& findings)
      : defaults_(defaults),
        functions_(functions),
        f_(f),
        findings_(findings),
        section_(kDefaultSection + Id(f.id)) {}

  void Run(std::vector<StringUse>* uses) {
    // Without the section the three passes would report its keys one by one, so a single error at
    // the function's header line replaces them, and `uses` stays as it was.
    if (!defaults_.index().SectionLine(section_)) {
      findings_.Error(f_.file, f_.header_line,
                      "function " + Id(f_.id) + " has no [" + section_ + "] section in " +
                          defaults_.name() +
                          ": it has no default values, and reading its values fails in every "
                          "scheme until they are set");
      return;
    }
    CheckOsSchemeEntries();
    CheckNamedSchemes(uses);
    CheckGeneralDefaults();
  }

 private:
  void CheckOsSchemeEntries() {
    for (int j = 0; j < kSchemeEntries; ++j) {
      const std::string n = std::to_string(j);
      // A gap does not end these entries: entry 2 is checked even when entry 1 is absent, unlike
      // the named schemes below.
      if (!defaults_.Has(section_, kOsSchemeKey + n)) continue;
      // Called for its finding on malformed text; the scheme number itself is not used.
      defaults_.Number(section_, kOsSchemeKey + n, kNoScheme, findings_);
      for (int32_t k = 0; k < f_.parameters; ++k) {
        // The entry number comes first, then the parameter: entry 1, parameter 0 ends in 10.
        const std::string key = kOsParamKey + n + std::to_string(k);
        if (!defaults_.Has(section_, key)) continue;  // position 0 by default
        CheckPosition(key, k, defaults_.Number(section_, key, 0, findings_));
      }
      // An OS scheme entry always gives two values; for a select on/off
      // function the second comes from a DCOption key it has no use for,
      // and is stored as its "param1".
      if (f_.type == kSelectOnOffType) {
        // With 3 under this key the definition file must hold DCOption3; an absent key reads as 0
        // and asks for DCOption0. Int is used, so malformed text adds no finding at this point.
        const int32_t p = defaults_.Int(section_, kOsParamKey + n + "1", 0);
        if (!functions_.Has(kFunctionSection + Id(f_.id),
                            std::string(kDcSide) + kOptionKey + std::to_string(p))) {
          findings_.Warning(defaults_.name(), defaults_.Line(section_, kOsSchemeKey + n),
                            section_ + ": OSScheme" + n +
                                " of a select on/off function also gives a second value, "
                                "from DCOption" +
                                std::to_string(p) + ", which is missing (999)");
        }
      }
    }
  }

  void CheckNamedSchemes(std::vector<StringUse>* uses) {
    for (int i = 0; i < kSchemeEntries; ++i) {
      const std::string n = std::to_string(i);
      const std::string scheme_key = defaults_.Text(section_, kSchemeKey + n, kEndOfList);
      // The first absent scheme key ends the list, so with Scheme0 and Scheme2 but no Scheme1,
      // just Scheme0 is checked.
      if (scheme_key == kEndOfList) break;
      const int scheme_line = defaults_.Line(section_, kSchemeKey + n);
      // An empty name does not end the list: it is reported, its positions are still checked
      // below, and it is left out of `uses` because there is no name to look up.
      if (scheme_key.empty()) {
        findings_.Error(defaults_.name(), scheme_line,
                        section_ + ": Scheme" + n + " is empty: no scheme name matches it");
      } else {
        // Keeps the file and line with the name, so that a later check of the strings can point
        // back to this entry.
        uses->push_back({kSchemeSection, scheme_key, defaults_.name(), scheme_line});
      }
      for (int32_t j = 0; j < f_.parameters; ++j) {
        const std::string key = kParamKey + n + std::to_string(j);
        // Unlike in an OS scheme entry, a missing position is an error here, because it does not
        // fall back to 0.
        if (!defaults_.Has(section_, key)) {
          findings_.Error(
              defaults_.name(), scheme_line,
              section_ + ": Scheme" + n + " has no " + key + ": the default reads as 999",
              {defaults_.name(), section_, key});
          continue;
        }
        CheckPosition(key, j, defaults_.Number(section_, key, kNone, findings_));
      }
    }
  }

  void CheckGeneralDefaults() {
    for (int32_t j = 0; j < f_.parameters; ++j) {
      // The parameter number alone follows the key name: parameter 1 ends in 1, while parameter 0
      // of named scheme 1 ends in 10.
      const std::string key = kParamKey + std::to_string(j);
      if (!defaults_.Has(section_, key)) {
        findings_.Error(defaults_.name(), defaults_.Line(section_),
                        section_ + ": no general default " + key + " for function " + Id(f_.id) +
                            ": in schemes without an OS or named entry the function has no "
                            "values",
                        {defaults_.name(), section_, key});
        continue;
      }
      CheckPosition(key, j, defaults_.Number(section_, key, kNone, findings_));
    }
  }

  // A choice position of parameter `parameter`.
  void CheckPosition(const std::string& key, int32_t parameter, int32_t read) {
    // As unsigned, a negative position lies beyond the count: -1 becomes 4294967295. With 3
    // choices, positions 0 to 2 pass this first test, and 3 fails it.
    const uint32_t position = static_cast<uint32_t>(read);
    // Parameter 0 picks from the AC choices, a later one from the DC choices; the count below
    // follows the same split.
    const std::string side = parameter == 0 ? kAcSide : kDcSide;
    const int32_t count = f_.choices[parameter == 0 ? 0 : 1];
    const std::string function_section = kFunctionSection + Id(f_.id);
    const bool beyond_count = position >= static_cast<uint32_t>(count);
    // Being within the count is not enough: with a count of 3 and position 2, the option key
    // ending in 2 must exist as well.
    if (beyond_count ||
        !functions_.Has(function_section, side + kOptionKey + std::to_string(position))) {
      // A count or option that is missing makes the position fall outside.
      const std::string cause_key =
          beyond_count ? side + kCountKey : side + kOptionKey + std::to_string(position);
      // Prints `read` rather than `position`, so that -1 is shown as -1 and not as its unsigned
      // form.
      findings_.Error(defaults_.name(), defaults_.Line(section_, key),
                      section_ + ": " + key + "=" + std::to_string(read) + " is beyond the " +
                          side + " choices of function " + Id(f_.id) + " (" +
                          std::to_string(count) + "): the default reads as 999",
                      {functions_.name(), function_section, cause_key});
    }
  }

  const CheckedFile& defaults_;
  const CheckedFile& functions_;
  const CheckedFunction& f_;
  Findings& findings_;
  const std::string section_;
};

}  // namespace

void CheckDefaultSection(const CheckedFile& defaults, const CheckedFile& functions,
                         const CheckedFunction& f, Findings& findings,
                         std::vector<StringUse>* uses) {
  // The checker is a temporary that lives until Run returns, so its references stay valid; scheme
  // names are appended to `uses`, and what it already holds is kept.
  DefaultChecker(defaults, functions, f, findings).Run(uses);
}

}  // namespace dezodi::cli
