// Key paths as .reg files write them: a full root name, then the path below
// it ("HKEY_CURRENT_USER\Software\X").
#ifndef DEZODI_REGFILE_REG_PATH_H_
#define DEZODI_REGFILE_REG_PATH_H_

#include <cstdint>

#include "dezodi/dezodi.h"
#include "platform/registry.h"

namespace dezodi::regfile {

enum class RegPathError {
  kNone,
  kUnknownRoot,       // not a root name at all, also the short forms HKLM and HKCU
  kUnsupportedRoot,   // HKEY_CLASSES_ROOT, HKEY_USERS, ...: the store has two roots
  kLeadingBackslash,  // "HKEY_CURRENT_USER\\Software": an empty first component
  kNameTooLong,       // a component of more than 255 characters
};

struct RegKeyPath {
  platform::RegistryRoot root = platform::RegistryRoot::kCurrentUser;
  // Below the root, components joined by one '\', no trailing '\'; "" is
  // the root itself. This is the path as written (see `store_path`).
  ZELString path;
  // The key the store holds it under: `path` with a "Wow6432Node" component
  // right after HKEY_LOCAL_MACHINE\Software removed. The store is the 32-bit
  // view that the library sees, and a 64-bit regedit writes that view's keys
  // under Software\Wow6432Node.
  ZELString store_path;
};

// Parses `text`. The root is compared ignoring ASCII case; trailing and
// doubled separators are dropped as the registry drops them.
RegPathError ParseRegKeyPath(const ZELString& text, RegKeyPath* out);

// Room for a subkey name while reading a tree: 255 characters are the
// registry's limit, Wine allows 256; anything longer is reported, not cut.
inline constexpr uint32_t kNameRoom = 512;

// The root name as files write it: "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
ZELString RegRootName(platform::RegistryRoot root);

// Root name and `path` joined ("HKEY_CURRENT_USER\Software"; the root alone
// for an empty path).
ZELString RegFullPath(platform::RegistryRoot root, const ZELString& path);

// A short explanation of `error` for messages.
const char* RegPathErrorText(RegPathError error);

}  // namespace dezodi::regfile

#endif  // DEZODI_REGFILE_REG_PATH_H_
