#include "platform/posix/collation_posix.h"

#include <unicode/unorm2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace dezodi::platform {
namespace {

static_assert(std::is_same_v<UChar, ZELCHAR>, "ICU's code unit is the library's");

std::u16string_view UpToNull(const ZELString& text) {
  return std::u16string_view(text).substr(0, text.find(u'\0'));
}

bool IsComposed(const UNormalizer2* nfc, std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UBool yes = unorm2_isNormalized(nfc, text.data(), static_cast<int32_t>(text.size()), &status);
  return U_SUCCESS(status) && yes;
}

// The composed form, or false when ICU cannot give it.
bool Composed(const UNormalizer2* nfc, std::u16string_view text, std::u16string* out) {
  const int32_t length = static_cast<int32_t>(text.size());
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = unorm2_normalize(nfc, text.data(), length, nullptr, 0, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  out->assign(static_cast<size_t>(needed), u'\0');
  status = U_ZERO_ERROR;
  unorm2_normalize(nfc, text.data(), length, out->data(), needed, &status);
  return U_SUCCESS(status);
}

}  // namespace

bool PosixCollation::Equal(const ZELString& left, const ZELString& right) {
  const std::u16string_view a = UpToNull(left);
  const std::u16string_view b = UpToNull(right);
  if (a == b) return true;
  // Texts are never longer than a registry or profile text here, far below
  // what ICU's 32-bit lengths hold.
  if (a.size() > INT32_MAX / 4 || b.size() > INT32_MAX / 4) return false;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return false;
  // Composed forms are unique: two different texts both composed already
  // (every ASCII text is) are not equivalent, and need no copy.
  if (IsComposed(nfc, a) && IsComposed(nfc, b)) return false;
  std::u16string composed_a, composed_b;
  return Composed(nfc, a, &composed_a) && Composed(nfc, b, &composed_b) && composed_a == composed_b;
}

}  // namespace dezodi::platform
