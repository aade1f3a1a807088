/*
 * Splits a written key path into a root and components, and supplies the root names and error
 * texts that go with it. ParseRegKeyPath cuts off the root at the first backslash, collects the
 * components that are not empty, checks their lengths and joins them twice: once as written and
 * once as the store holds the key.
 */
#include "regfile/reg_path.h"

#include <vector>

#include "platform/text.h"

namespace dezodi::regfile {

using platform::RegistryRoot;

namespace {

constexpr size_t kMaxNameChars = 255;

// Roots that exist on Windows but not in our store of two roots.
constexpr const char* kOtherRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_USERS", "HKEY_CURRENT_CONFIG",
                                       "HKEY_DYN_DATA", "HKEY_PERFORMANCE_DATA"};

}  // namespace

ZELString RegRootName(RegistryRoot root) {
  return Widen(root == RegistryRoot::kLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER");
}

ZELString RegFullPath(RegistryRoot root, const ZELString& path) {
  ZELString out = RegRootName(root);
  if (!path.empty()) {
    out.push_back('\\');
    out += path;
  }
  return out;
}

// The switch has no default; a value outside the enum reaches the general text at the end.
const char* RegPathErrorText(RegPathError error) {
  switch (error) {
    case RegPathError::kNone:
      return "no error";
    case RegPathError::kUnknownRoot:
      return "unknown root (write HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER in full)";
    case RegPathError::kUnsupportedRoot:
      return "only HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER are supported";
    case RegPathError::kLeadingBackslash:
      return "the path below the root starts with a backslash";
    case RegPathError::kNameTooLong:
      return "a key name is longer than 255 characters";
  }
  return "bad key path";
}

RegPathError ParseRegKeyPath(const ZELString& text, RegKeyPath* out) {
  size_t sep = text.find(static_cast<ZELCHAR>('\\'));
  ZELString root_name = text.substr(0, sep);
  // The root is set before the rest is checked, so after an error out->root may have changed while
  // both paths are still as the caller passed them.
  if (EqualsIgnoringAsciiCase(root_name, Widen("HKEY_LOCAL_MACHINE"))) {
    out->root = RegistryRoot::kLocalMachine;
  } else if (EqualsIgnoringAsciiCase(root_name, Widen("HKEY_CURRENT_USER"))) {
    out->root = RegistryRoot::kCurrentUser;
  } else {
    // Told apart from unknown names because it matters to the parser: in lenient mode a deletion
    // under an unknown root ends the import, one under these roots loses just its line.
    for (const char* other : kOtherRoots) {
      if (EqualsIgnoringAsciiCase(root_name, Widen(other))) return RegPathError::kUnsupportedRoot;
    }
    return RegPathError::kUnknownRoot;
  }

  std::vector<ZELString> parts;
  if (sep != ZELString::npos) {
    ZELString rest = text.substr(sep + 1);
    if (!rest.empty() && rest[0] == '\\') return RegPathError::kLeadingBackslash;
    ZELString current;
    for (ZELCHAR c : rest) {
      if (c != '\\') {
        current.push_back(c);
        continue;
      }
      // Empty components are skipped, so "A\\B\" gives A and B.
      if (!current.empty()) parts.push_back(current);
      current.clear();
    }
    if (!current.empty()) parts.push_back(current);
  }
  for (const auto& p : parts) {
    if (p.size() > kMaxNameChars) return RegPathError::kNameTooLong;
  }

  auto join = [](const std::vector<ZELString>& items) {
    ZELString joined;
    for (const auto& p : items) {
      if (!joined.empty()) joined.push_back('\\');
      joined += p;
    }
    return joined;
  };
  // Joined before the erase below, so `path` keeps the component that `store_path` loses:
  // Software\Wow6432Node\X against Software\X.
  out->path = join(parts);
  if (out->root == RegistryRoot::kLocalMachine && parts.size() >= 2 &&
      EqualsIgnoringAsciiCase(parts[0], Widen("Software")) &&
      EqualsIgnoringAsciiCase(parts[1], Widen("Wow6432Node"))) {
    parts.erase(parts.begin() + 1);
  }
  out->store_path = join(parts);
  return RegPathError::kNone;
}

}  // namespace dezodi::regfile
