// How registry key and value names compare, sort and split. Shared by the
// POSIX hives and the in-memory fake so the two cannot disagree.
#ifndef DEZODI_PLATFORM_COMMON_KEY_NAMES_H_
#define DEZODI_PLATFORM_COMMON_KEY_NAMES_H_

#include <cstddef>
#include <vector>

#include "dezodi/dezodi.h"
#include "platform/text.h"
#include "platform/win_error.h"

namespace dezodi::platform {

// Longest key name component and longest value name, in UTF-16 code units.
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;

// The upper case of one UTF-16 code unit by a simple one-to-one table:
// ASCII, Latin-1 (with y-diaeresis), Latin Extended-A, Latin Extended
// Additional, Greek, Cyrillic, Armenian and the full-width Latin letters.
// Letters whose case pair is not one code unit to one (sharp s, dotless i,
// dotted capital I, the titlecase digraphs) and surrogates are returned as
// they are.
ZELCHAR FoldCodeUnit(ZELCHAR c);

// `name` with every code unit folded. Two names are the same name when their
// folds are equal; names sort by their folds, ordinally by code unit.
ZELString FoldName(const ZELString& name);
// The same into *out, whose room is kept from call to call.
void FoldNameInto(ZELStringView name, ZELString* out);

// Splits a key path relative to a key into its components. Empty components
// (doubled or trailing '\') are dropped; "" has no components (the key
// itself).
// Errors: a leading '\' gives kBadPathname; a component longer than
// kMaxKeyNameChars gives kInvalidParameter. *components is then unspecified.
WinError SplitKeyPath(const ZELString& path, std::vector<ZELString>* components);
// The same as views into `path`, which must outlive them.
WinError SplitKeyPath(ZELStringView path, std::vector<ZELStringView>* components);

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_COMMON_KEY_NAMES_H_
