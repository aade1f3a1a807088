#include "platform/common/key_names.h"

#include <cstdint>

namespace dezodi::platform {
namespace {

// In these blocks each capital letter is followed by its small letter, so
// the small letters are the code units with the given parity.
bool InPairBlock(uint16_t c, uint16_t first, uint16_t last, bool small_is_odd) {
  return c >= first && c <= last && ((c & 1) != 0) == small_is_odd;
}

uint16_t FoldLatin(uint16_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  // Latin Extended-A; U+0130/U+0131 (dotted I, dotless i), U+0138, U+0149
  // and U+017F have no one-to-one partner and stay as they are.
  if (InPairBlock(c, 0x100, 0x12F, true) || InPairBlock(c, 0x132, 0x137, true) ||
      InPairBlock(c, 0x139, 0x148, false) || InPairBlock(c, 0x14A, 0x177, true) ||
      InPairBlock(c, 0x179, 0x17E, false))
    return static_cast<uint16_t>(c - 1);
  // Latin Extended Additional (U+1E96..U+1E9F have no partners).
  if (InPairBlock(c, 0x1E00, 0x1E95, true) || InPairBlock(c, 0x1EA0, 0x1EFF, true))
    return static_cast<uint16_t>(c - 1);
  return c;
}

uint16_t FoldGreekCyrillic(uint16_t c) {
  // Greek. Final sigma is left alone: whether it equals sigma differs
  // between implementations, and no name of ours needs it.
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return static_cast<uint16_t>(c - 0x25);
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB))
    return static_cast<uint16_t>(c - 0x20);
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return static_cast<uint16_t>(c - 0x3F);
  // Cyrillic.
  if (c >= 0x430 && c <= 0x44F) return static_cast<uint16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<uint16_t>(c - 0x50);
  if (InPairBlock(c, 0x460, 0x481, true) || InPairBlock(c, 0x48A, 0x4BF, true) ||
      InPairBlock(c, 0x4C1, 0x4CE, false) || InPairBlock(c, 0x4D0, 0x52F, true))
    return static_cast<uint16_t>(c - 1);
  if (c == 0x4CF) return 0x4C0;
  // Armenian.
  if (c >= 0x561 && c <= 0x586) return static_cast<uint16_t>(c - 0x30);
  return c;
}

}  // namespace

ZELCHAR FoldCodeUnit(ZELCHAR c) {
  uint16_t u = static_cast<uint16_t>(c);
  if (u < 0x80) return (u >= 'a' && u <= 'z') ? static_cast<ZELCHAR>(u - 0x20) : c;
  if (u < 0x370 || (u >= 0x1E00 && u <= 0x1EFF)) return static_cast<ZELCHAR>(FoldLatin(u));
  if (u < 0x590) return static_cast<ZELCHAR>(FoldGreekCyrillic(u));
  if (u >= 0xFF41 && u <= 0xFF5A) return static_cast<ZELCHAR>(u - 0x20);  // full-width
  return c;
}

ZELString FoldName(const ZELString& name) {
  ZELString folded = name;
  for (ZELCHAR& c : folded) c = FoldCodeUnit(c);
  return folded;
}

void FoldNameInto(ZELStringView name, ZELString* out) {
  out->resize(name.size());
  ZELCHAR* folded = &(*out)[0];
  for (size_t i = 0; i < name.size(); ++i) {
    const ZELCHAR c = name[i];
    // Names are mostly ASCII: those need no call.
    folded[i] =
        c < 0x80 ? (c >= 'a' && c <= 'z' ? static_cast<ZELCHAR>(c - 0x20) : c) : FoldCodeUnit(c);
  }
}

WinError SplitKeyPath(ZELStringView path, std::vector<ZELStringView>* components) {
  components->clear();
  if (!path.empty() && path[0] == '\\') return WinError::kBadPathname;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(static_cast<ZELCHAR>('\\'), start);
    if (end == ZELStringView::npos) end = path.size();
    if (end > start) {
      if (end - start > kMaxKeyNameChars) return WinError::kInvalidParameter;
      components->push_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return WinError::kSuccess;
}

WinError SplitKeyPath(const ZELString& path, std::vector<ZELString>* components) {
  std::vector<ZELStringView> views;
  WinError e = SplitKeyPath(ZELStringView(path), &views);
  components->assign(views.begin(), views.end());
  return e;
}

}  // namespace dezodi::platform
