// The platform's comparison of names, on the backend this build runs on:
// lstrcmpW on Windows (under Wine here), Unicode normalisation on POSIX.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/platform.h"

namespace dezodi::platform {
namespace {

struct CompareCase {
  const char* label;
  std::u16string left;
  std::u16string right;
  bool equal;
};

ZELString Z(const std::u16string& text) { return ZELString(text.begin(), text.end()); }

void ExpectCases(const CompareCase* begin, const CompareCase* end) {
  std::unique_ptr<Platform> platform = NewPlatform();
  for (const CompareCase* c = begin; c != end; ++c) {
    EXPECT_EQ(c->equal, platform->collation().Equal(Z(c->left), Z(c->right))) << c->label;
    EXPECT_EQ(c->equal, platform->collation().Equal(Z(c->right), Z(c->left)))
        << c->label << " (swapped)";
  }
}

// What both backends answer alike.
TEST(Collation, CanonicallyEquivalentNamesAreEqualAndCaseMatters) {
  const CompareCase cases[] = {
      {"identical", u"Balanced", u"Balanced", true},
      {"both empty", u"", u"", true},
      {"precomposed and combining accent", u"Caf\u00e9", u"Cafe\u0301", true},
      {"German umlaut", u"H\u00f6chstleistung", u"Ho\u0308chstleistung", true},
      {"order of combining marks", u"a\u0323\u0307", u"a\u0307\u0323", true},
      {"Angstrom sign", u"\u212b", u"\u00c5", true},
      {"Ohm sign", u"\u2126", u"\u03a9", true},
      {"up to the first null", std::u16string(u"ab\0x", 4), std::u16string(u"ab\0y", 4), true},
      {"same unpaired surrogate", u"a\xd800", u"a\xd800", true},
      {"case", u"balanced", u"Balanced", false},
      {"case of an equivalent form", u"\u00c9", u"e\u0301", false},
      {"accent", u"Caf\u00e9", u"Cafe", false},
      {"prefix", u"Balanced", u"Balance", false},
      {"trailing space", u"Power saver ", u"Power saver", false},
      {"no-break space", u"Power\u00a0saver", u"Power saver", false},
      {"zero-width space", u"Bal\u200banced", u"Balanced", false},
      {"full-width letter", u"\uff21", u"A", false},
      {"katakana and hiragana", u"\u30a2", u"\u3042", false},
      {"empty and not", u"", u"x", false},
      {"different unpaired surrogates", u"a\xd800", u"a\xdc00", false},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

#if !defined(_WIN32)
// Where the POSIX rule (canonical equivalence, nothing more) parts from
// what Wine's lstrcmpW answers.
TEST(Collation, PosixEquatesCanonicalFormsOnly) {
  const CompareCase cases[] = {
      // Wine's tables do not compose these; they are canonically equivalent.
      {"katakana with combining voiced mark", u"\u30d0\u30e9\u30f3\u30b9",
       u"\u30cf\u3099\u30e9\u30f3\u30b9", true},
      {"Hangul syllable and jamo", u"\uac00", u"\u1100\u1161", true},
      // Wine holds these equal; they are only compatibility-equal or ignorable.
      {"ligature", u"\ufb01", u"fi", false},
      {"sharp s", u"\u00df", u"ss", false},
      {"soft hyphen", u"Bal\u00adanced", u"Balanced", false},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}
#endif

}  // namespace
}  // namespace dezodi::platform
