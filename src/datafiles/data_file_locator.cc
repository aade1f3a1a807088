#include "datafiles/data_file_locator.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "datafiles/data_file_vocabulary.h"
#include "platform/text.h"

namespace dezodi {
namespace {

constexpr uint32_t kTextBufferChars = 256;

// Joins with exactly one backslash, even after a root directory that already
// ends in one ("C:\" gives "C:\\data\data.ini"): file access accepts the
// doubled separator, and the readers expect this exact form.
ZELString Join(const ZELString& dir, const ZELString& name) { return dir + ZELCHAR('\\') + name; }

// Code unit for code unit, compared as bytes: the memo is asked once per
// request and function.
bool SameText(const ZELString& a, const ZELString& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(ZELCHAR)) == 0;
}

ZELString LookUpDataFilePath(platform::Platform& platform, uint32_t entry, const ZELString& builtin,
                             ZELString* library_dir) {
  ZELString name;
  if (!platform.resources().LookupString(entry, &name) || name.empty()) name = builtin;

  ZELString module_name;
  ZELString dir;
  if (platform.resources().LookupString(kModuleNameEntry, &module_name) && !module_name.empty()) {
    dir = platform.module().RemoveFileSpec(platform.module().GetModulePath(module_name));
  }
  // Set before the early return below, so without a module name the caller gets an empty
  // directory, not a stale one.
  if (library_dir) *library_dir = dir;
  // Without entry 4 the name stays relative: the file readers resolve it
  // their own way.
  if (module_name.empty()) return name;
  return Join(dir, name);
}

// The call's entry for the data file, looked up now if the call has not
// yet; none outside a call.
const platform::CallMemo::DataFile* KnownDataFile(platform::Platform& platform, uint32_t entry,
                                                  const ZELString& builtin) {
  platform::CallMemo* memo = platform.call_memo();
  if (!memo) return nullptr;
  for (const platform::CallMemo::DataFile& known : memo->data_files) {
    if (known.entry == entry && SameText(known.builtin, builtin)) return &known;
  }
  platform::CallMemo::DataFile found{entry, builtin, ZELString(), ZELString()};
  found.path = LookUpDataFilePath(platform, entry, builtin, &found.library_dir);
  memo->data_files.push_back(std::move(found));
  return &memo->data_files.back();
}

}  // namespace

void ResolveDataFilePath(platform::Platform& platform, uint32_t entry, const ZELString& builtin,
                         ZELString* path, ZELString* library_dir) {
  if (const platform::CallMemo::DataFile* known = KnownDataFile(platform, entry, builtin)) {
    if (library_dir) *library_dir = known->library_dir;
    *path = known->path;
    return;
  }
  *path = LookUpDataFilePath(platform, entry, builtin, library_dir);
}

const ZELString& DataFilePath(platform::Platform& platform, uint32_t entry,
                              const ZELString& builtin, DataFileRooms* rooms,
                              const ZELString** library_dir) {
  if (const platform::CallMemo::DataFile* known = KnownDataFile(platform, entry, builtin)) {
    if (library_dir) *library_dir = &known->library_dir;
    return known->path;
  }
  rooms->path = LookUpDataFilePath(platform, entry, builtin, &rooms->library_dir);
  if (library_dir) *library_dir = &rooms->library_dir;
  return rooms->path;
}

ZELString ResolveDataFilePath(platform::Platform& platform, uint32_t entry,
                              const ZELString& builtin, ZELString* library_dir) {
  ZELString path;
  ResolveDataFilePath(platform, entry, builtin, &path, library_dir);
  return path;
}

int32_t FindStringsFile(platform::Platform& platform, const ZELString& file_name, ZELString* path) {
  ZELString language;
  if (!platform.language().GetUserLanguageName(&language) || language.empty()) return 0;
  // A local result keeps *path untouched when the search fails.
  ZELString found;
  if (!platform.language().FindLanguageFile(file_name, language, &found)) return 0;
  *path = found;
  return 1;
}

namespace {

// The strings file for `library_dir` (not empty), looked up afresh.
ZELString LookUpStringsFile(platform::Platform& platform, const ZELString& library_dir) {
  // Used without checking that it exists: a missing file reads as defaults.
  using namespace vocabulary;
  ZELString path;
  if (!FindStringsFile(platform, Wide<kStringsFile>(), &path))
    path = Join(Join(library_dir, Wide<kFallbackLanguage>()), Wide<kStringsFile>());
  return path;
}

// The call's entry for the strings file of `library_dir`, looked up now if
// the call has not yet; none outside a call.
const ZELString* KnownStringsFile(platform::Platform& platform, const ZELString& library_dir) {
  platform::CallMemo* memo = platform.call_memo();
  if (!memo) return nullptr;
  for (const platform::CallMemo::StringsFile& known : memo->strings_files) {
    if (SameText(known.library_dir, library_dir)) return &known.path;
  }
  memo->strings_files.push_back(
      platform::CallMemo::StringsFile{library_dir, LookUpStringsFile(platform, library_dir)});
  return &memo->strings_files.back().path;
}

}  // namespace

void LocateStringsFile(platform::Platform& platform, const ZELString& library_dir,
                       ZELString* path) {
  path->clear();
  if (library_dir.empty()) return;
  const ZELString* known = KnownStringsFile(platform, library_dir);
  *path = known ? *known : LookUpStringsFile(platform, library_dir);
}

const ZELString& StringsFilePath(platform::Platform& platform, const ZELString& library_dir,
                                 ZELString* room) {
  const ZELString* known = library_dir.empty() ? nullptr : KnownStringsFile(platform, library_dir);
  if (known) return *known;
  room->clear();
  if (!library_dir.empty()) *room = LookUpStringsFile(platform, library_dir);
  return *room;
}

ZELString LocateStringsFile(platform::Platform& platform, const ZELString& library_dir) {
  ZELString path;
  LocateStringsFile(platform, library_dir, &path);
  return path;
}

void ReadProfileText256(platform::ProfileReader& profile, const ZELString& section,
                        const ZELString& key, const ZELString& default_text, const ZELString& file,
                        ZELString* text) {
  // No strings file at all: never hand an empty name to the platform, which
  // might resolve it against some directory of its own.
  if (file.empty()) {
    text->assign(default_text, 0, kTextBufferChars - 1);
    return;
  }
  // Only what the reader says it copied is looked at, so the buffer needs
  // no clearing first.
  ZELCHAR buffer[kTextBufferChars];
  buffer[0] = 0;
  const uint32_t copied =
      profile.ReadProfileText(section, key, default_text, buffer, kTextBufferChars, file);
  const size_t limit = std::min<uint32_t>(copied, kTextBufferChars - 1);
  size_t length = 0;
  while (length < limit && buffer[length] != 0) ++length;
  text->assign(buffer, length);
}

ZELString ReadProfileText256(platform::ProfileReader& profile, const ZELString& section,
                             const ZELString& key, const ZELString& default_text,
                             const ZELString& file) {
  ZELString text;
  ReadProfileText256(profile, section, key, default_text, file, &text);
  return text;
}

}  // namespace dezodi
