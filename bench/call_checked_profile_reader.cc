/*
 * Answers profile reads from parsed documents cached by file name, with at most one stat per file
 * between two NextCall calls. Both read methods get their document from Document and leave the
 * lookup, defaults included, to the platform functions. A change made to a file during a call is
 * therefore not seen until the next one.
 */
#include "bench/call_checked_profile_reader.h"

#include <fstream>
#include <iterator>

#include "platform/text.h"

namespace dezodi::bench {
namespace {

std::string PosixPath(const ZELString& file) {
  std::string path = ToUtf8(file);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The change time also catches a rewrite of equal size whose modification time was set back.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

const platform::ProfileDocument* CallCheckedProfileReader::Document(const ZELString& file) {
  Entry& entry = files_[file];
  // A new entry holds 0 while call_ starts at 1, so the first read always checks.
  if (entry.checked_in == call_) return entry.document.get();
  entry.checked_in = call_;
  const std::string path = PosixPath(file);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    // The null document is remembered for the rest of the call, like a parsed one.
    entry.document.reset();
    return nullptr;
  }
  if (entry.document && SameFile(st, entry.identity)) return entry.document.get();
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  entry.document =
      std::make_unique<platform::ProfileDocument>(platform::ProfileDocument::Parse(bytes));
  entry.identity = st;
  return entry.document.get();
}

uint32_t CallCheckedProfileReader::ReadProfileInt(const ZELString& section, const ZELString& key,
                                                  int32_t default_value, const ZELString& file) {
  return platform::ReadProfileInt(Document(file), section, key, default_value);
}

uint32_t CallCheckedProfileReader::ReadProfileText(const ZELString& section, const ZELString& key,
                                                   const ZELString& default_text, ZELCHAR* buffer,
                                                   uint32_t buffer_chars, const ZELString& file) {
  return platform::ReadProfileText(Document(file), section, key, default_text, buffer,
                                   buffer_chars);
}

}  // namespace dezodi::bench
