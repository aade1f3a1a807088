// The platform's comparison of names, on the backend this build runs on:
// lstrcmpW on Windows (under Wine here), a tailored ICU collation on POSIX.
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

// One table for both backends: Wine's lstrcmpW answers every pair as the
// table says, and the POSIX comparison must answer the same.
TEST(Collation, NamesAreEqualWhereLstrcmpWFindsThemEqual) {
  const CompareCase cases[] = {
      {"identical", u"Balanced", u"Balanced", true},
      {"both empty", u"", u"", true},
      {"up to the first null", std::u16string(u"ab\0x", 4), std::u16string(u"ab\0y", 4), true},
      {"same unpaired surrogate", u"a\xd800", u"a\xd800", true},
      // Canonically equivalent forms.
      {"precomposed and combining accent", u"Caf\u00e9", u"Cafe\u0301", true},
      {"German umlaut", u"H\u00f6chstleistung", u"Ho\u0308chstleistung", true},
      {"order of combining marks", u"a\u0323\u0307", u"a\u0307\u0323", true},
      {"Angstrom sign", u"\u212b", u"\u00c5", true},
      {"Ohm sign", u"\u2126", u"\u03a9", true},
      {"Kelvin sign", u"\u212a", u"K", true},
      // Characters without a letter's weight.
      {"soft hyphen", u"Bal\u00adanced", u"Balanced", true},
      {"soft hyphen first", u"\u00adBalanced", u"Balanced", true},
      {"soft hyphen alone", u"\u00ad", u"", true},
      {"zero-width joiner", u"Bal\u200danced", u"Balanced", true},
      {"zero-width non-joiner", u"Bal\u200canced", u"Balanced", true},
      {"word joiner", u"Bal\u2060anced", u"Balanced", true},
      {"left-to-right mark", u"Bal\u200eanced", u"Balanced", true},
      {"right-to-left mark", u"Bal\u200fanced", u"Balanced", true},
      {"byte order mark", u"Bal\ufeffanced", u"Balanced", true},
      {"combining grapheme joiner", u"Bal\u034fanced", u"Balanced", true},
      {"variation selector", u"Bal\ufe0fanced", u"Balanced", true},
      // Letters Windows expands.
      {"sharp s", u"\u00df", u"ss", true},
      {"sharp s in a word", u"Stra\u00dfe", u"Strasse", true},
      {"capital sharp s", u"\u1e9e", u"SS", true},
      {"ligature fi", u"\ufb01", u"fi", true},
      {"ligature ff", u"\ufb00", u"ff", true},
      {"ligature fl", u"\ufb02", u"fl", true},
      {"ligature ffi", u"\ufb03", u"ffi", true},
      {"ligature ffl", u"\ufb04", u"ffl", true},
      {"ligature st", u"\ufb06", u"st", true},
      {"ligature long s t", u"\ufb05", u"\u017ft", true},
      {"ae", u"\u00e6", u"ae", true},
      {"AE", u"\u00c6", u"AE", true},
      {"oe", u"\u0153", u"oe", true},
      {"OE", u"\u0152", u"OE", true},
      {"thorn", u"\u00fe", u"th", true},
      {"ij", u"\u0133", u"ij", true},
      {"IJ", u"\u0132", u"IJ", true},
      {"digraph dz with caron", u"\u01c6", u"d\u017e", true},
      {"digraph lj", u"\u01c9", u"lj", true},
      {"digraph Nj", u"\u01cb", u"Nj", true},
      {"digraph DZ", u"\u01f1", u"DZ", true},
      // Differences that count.
      {"case", u"balanced", u"Balanced", false},
      {"case of an equivalent form", u"\u00c9", u"e\u0301", false},
      {"case of sharp s", u"\u00df", u"Ss", false},
      {"case of a ligature", u"\ufb01", u"Fi", false},
      {"case of ae", u"\u00e6", u"AE", false},
      {"case of ij", u"\u0133", u"IJ", false},
      {"capital sharp s and sharp s", u"\u1e9e", u"\u00df", false},
      {"accent", u"Caf\u00e9", u"Cafe", false},
      {"o with stroke", u"\u00f8", u"o", false},
      {"dotless i", u"\u0131", u"i", false},
      {"long s", u"\u017f", u"s", false},
      {"L with middle dot", u"\u0140", u"l\u00b7", false},
      {"h-bar sign", u"\u210f", u"\u0127", false},
      {"prefix", u"Balanced", u"Balance", false},
      {"trailing space", u"Power saver ", u"Power saver", false},
      {"tab and space", u"Power\tsaver", u"Power saver", false},
      {"no-break space", u"Power\u00a0saver", u"Power saver", false},
      {"zero-width space", u"Bal\u200banced", u"Balanced", false},
      {"control character", u"Bal\u0001anced", u"Balanced", false},
      {"delete", u"Bal\u007fanced", u"Balanced", false},
      {"C1 control", u"Bal\u0090anced", u"Balanced", false},
      {"hyphen", u"a-b", u"ab", false},
      {"apostrophe", u"a'b", u"ab", false},
      {"superscript digit", u"x\u00b2", u"x2", false},
      {"circled digit", u"\u2460", u"1", false},
      {"feminine ordinal", u"\u00aa", u"a", false},
      {"micro sign", u"\u00b5", u"\u03bc", false},
      {"full-width letter", u"\uff21", u"A", false},
      {"half-width katakana", u"\uff71", u"\u30a2", false},
      {"katakana and hiragana", u"\u30a2", u"\u3042", false},
      {"empty and not", u"", u"x", false},
      {"different unpaired surrogates", u"a\xd800", u"a\xdc00", false},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

// Canonically equivalent forms that Wine's tables do not compose: POSIX,
// going by Unicode, holds them equal.
TEST(Collation, CanonicalFormsWineLacks) {
#if defined(_WIN32)
  constexpr bool kEqual = false;
#else
  constexpr bool kEqual = true;
#endif
  const CompareCase cases[] = {
      {"katakana with combining voiced mark", u"\u30d0\u30e9\u30f3\u30b9",
       u"\u30cf\u3099\u30e9\u30f3\u30b9", kEqual},
      {"Hangul syllable and jamo", u"\uac00", u"\u1100\u1161", kEqual},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace dezodi::platform
