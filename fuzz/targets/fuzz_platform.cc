/*
 * Serves keyed profile reads from documents parsed when a file is put, not when a key is read.
 * Writes and lookups normalize the path the same way, so different spellings meet in one entry. A
 * lookup that finds no entry passes null on, and the read then answers with its default.
 */
#include "fuzz_platform.h"

#include "platform/text.h"

namespace dezodi::fuzz {

void ParsedFiles::Put(const std::string& path, const std::string& bytes) {
  // Putting a path again replaces its document, where a plain insert would keep the old one.
  documents_.insert_or_assign(testing::FakeFiles::Normalize(path),
                              platform::ProfileDocument::Parse(bytes));
}

void ParsedFiles::Remove(const std::string& path) {
  documents_.erase(testing::FakeFiles::Normalize(path));
}

uint32_t ParsedFiles::ReadProfileInt(const ZELString& section, const ZELString& key,
                                     int32_t default_value, const ZELString& file) {
  return platform::ReadProfileInt(Find(file), section, key, default_value);
}

uint32_t ParsedFiles::ReadProfileText(const ZELString& section, const ZELString& key,
                                      const ZELString& default_text, ZELCHAR* buffer,
                                      uint32_t buffer_chars, const ZELString& file) {
  return platform::ReadProfileText(Find(file), section, key, default_text, buffer, buffer_chars);
}

// Paths compare as the fake's do.
const platform::ProfileDocument* ParsedFiles::Find(const ZELString& file) const {
  auto it = documents_.find(testing::FakeFiles::Normalize(ToUtf8(file)));
  // The pointer stays valid until that path is removed; adding other files does not move map
  // entries.
  return it == documents_.end() ? nullptr : &it->second;
}

void FuzzPlatform::PutFile(const std::string& path, const std::string& bytes) {
  files().Put(path, bytes);
  parsed_.Put(path, bytes);
}

void FuzzPlatform::RemoveFile(const std::string& path) {
  // Both copies must go, or keyed reads would still see the file.
  files().Remove(path);
  parsed_.Remove(path);
}

}  // namespace dezodi::fuzz
