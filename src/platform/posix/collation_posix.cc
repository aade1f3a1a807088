#include "platform/posix/collation_posix.h"

#include <unicode/ucol.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace dezodi::platform {
namespace {

static_assert(std::is_same_v<UChar, ZELCHAR>, "ICU's code unit is the library's");

// The letters the Windows tables expand where the root collation keeps a
// letter of its own or a compatibility difference: each equal, at every
// level, to what Windows spells it as.
constexpr char16_t kExpansions[] =
    u"&ss=\u00df &SS=\u1e9e"
    u" &ae=\u00e6 &AE=\u00c6 &oe=\u0153 &OE=\u0152 &th=\u00fe &TH=\u00de"
    u" &ij=\u0133 &IJ=\u0132"
    u" &ff=\ufb00 &fi=\ufb01 &fl=\ufb02 &ffi=\ufb03 &ffl=\ufb04 &\u017ft=\ufb05 &st=\ufb06"
    u" &D\u017d=\u01c4 &D\u017e=\u01c5 &d\u017e=\u01c6 &LJ=\u01c7 &Lj=\u01c8 &lj=\u01c9"
    u" &NJ=\u01ca &Nj=\u01cb &nj=\u01cc &DZ=\u01f1 &Dz=\u01f2 &dz=\u01f3"
    // Kept apart, as Windows keeps them: the root collation equates these.
    u" &L\u00b7<<<\u013f &l\u00b7<<<\u0140 &\u0127<<<\u210f";

// The tailoring: the expansions, then the characters the root collation
// ignores and Windows does not (the zero-width space, the C0 and C1
// controls but the white-space ones), each a letter of its own after the
// space.
std::u16string Rules() {
  std::u16string rules(kExpansions);
  rules += u" &' '<'\u200b'";
  auto add = [&rules](char16_t c) {
    rules += u"<'";
    rules += c;
    rules += u"'";
  };
  for (char16_t c = 0x01; c <= 0x08; ++c) add(c);
  for (char16_t c = 0x0e; c <= 0x1f; ++c) add(c);
  for (char16_t c = 0x7f; c <= 0x9f; ++c) {
    if (c != 0x85) add(c);  // next line is weighted already, as white space
  }
  return rules;
}

// Made once per process and only read afterwards, which ICU allows from
// several threads at once; closed when the library is unloaded, so a host
// that loads it again and again does not leak one each time. Null when ICU
// cannot build it.
class WindowsLikeCollator {
 public:
  WindowsLikeCollator() {
    const std::u16string rules = Rules();
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    collator_ = ucol_openRules(rules.data(), static_cast<int32_t>(rules.size()), UCOL_ON,
                               UCOL_TERTIARY, &where, &status);
    if (U_FAILURE(status)) {
      ucol_close(collator_);
      collator_ = nullptr;
    }
  }
  ~WindowsLikeCollator() { ucol_close(collator_); }
  WindowsLikeCollator(const WindowsLikeCollator&) = delete;
  WindowsLikeCollator& operator=(const WindowsLikeCollator&) = delete;

  static const UCollator* Get() {
    static const WindowsLikeCollator made;
    return made.collator_;
  }

 private:
  UCollator* collator_ = nullptr;
};

std::u16string_view UpToNull(const ZELString& text) {
  return std::u16string_view(text).substr(0, text.find(u'\0'));
}

}  // namespace

bool PosixCollation::Equal(const ZELString& left, const ZELString& right) {
  const std::u16string_view a = UpToNull(left);
  const std::u16string_view b = UpToNull(right);
  if (a == b) return true;
  // Texts are never longer than a registry or profile text here, far below
  // what ICU's 32-bit lengths hold.
  if (a.size() > INT32_MAX || b.size() > INT32_MAX) return false;
  const UCollator* collator = WindowsLikeCollator::Get();
  if (!collator) return false;
  return ucol_strcoll(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                      static_cast<int32_t>(b.size())) == UCOL_EQUAL;
}

}  // namespace dezodi::platform
