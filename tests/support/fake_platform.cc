/*
 * Answers the platform services from maps and plain fields that a test fills in. File reads share
 * one lookup that normalizes the path and counts the attempt; profile reads then parse the stored
 * bytes afresh and leave the result to the shared platform functions, so changed contents show at
 * the next read. Power libraries keep a reference to the fake that made them and look names up in
 * it on each query, so that fake must outlive them.
 */
#include "support/fake_platform.h"

#include <cstdio>
#include <cstring>

#include "platform/coding.h"
#include "platform/common/profile_parser.h"
#include "platform/text.h"

namespace dezodi::testing {

// Separators become '/' and runs of them collapse to one, so "C:\\\\a" and "C:/a" both give
// "C:/a". Case is kept, so "A.ini" and "a.ini" are two files.
std::string FakeFiles::Normalize(const std::string& path) {
  std::string out;
  for (char c : path) {
    char d = c == '\\' ? '/' : c;
    if (d == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(d);
  }
  return out;
}

void FakeFiles::Put(const std::string& path, const std::string& bytes) {
  files_[Normalize(path)] = bytes;
}

void FakeFiles::Remove(const std::string& path) { files_.erase(Normalize(path)); }

int FakeFiles::open_count(const std::string& path) const {
  auto it = opens_.find(Normalize(path));
  return it == opens_.end() ? 0 : it->second;
}

// Counts before looking, so a try on a missing file raises open_count too. The pointer leads into
// files_ and dies when that path is removed.
const std::string* FakeFiles::Find(const ZELString& path) {
  std::string key = Normalize(ToUtf8(path));
  ++opens_[key];
  auto it = files_.find(key);
  return it == files_.end() ? nullptr : &it->second;
}

uint32_t FakeFiles::ReadProfileInt(const ZELString& section, const ZELString& key,
                                   int32_t default_value, const ZELString& file) {
  const std::string* bytes = Find(file);
  // A missing file is passed on as a null document rather than answered here, which leaves the
  // rules for defaults and buffers to one function.
  if (!bytes) return platform::ReadProfileInt(nullptr, section, key, default_value);
  platform::ProfileDocument doc = platform::ProfileDocument::Parse(*bytes);
  return platform::ReadProfileInt(&doc, section, key, default_value);
}

uint32_t FakeFiles::ReadProfileText(const ZELString& section, const ZELString& key,
                                    const ZELString& default_text, ZELCHAR* buffer,
                                    uint32_t buffer_chars, const ZELString& file) {
  const std::string* bytes = Find(file);
  if (!bytes)
    return platform::ReadProfileText(nullptr, section, key, default_text, buffer, buffer_chars);
  platform::ProfileDocument doc = platform::ProfileDocument::Parse(*bytes);
  return platform::ReadProfileText(&doc, section, key, default_text, buffer, buffer_chars);
}

bool FakeFiles::ReadLines(const ZELString& path,
                          const std::function<void(const std::string& line)>& on_line) {
  // The loop reads the stored string in place, so on_line must not Put or Remove this same path.
  const std::string* bytes = Find(path);
  if (!bytes) return false;
  size_t pos = 0;
  while (pos < bytes->size()) {
    size_t end = bytes->find('\n', pos);
    // A last line without LF still counts: end becomes the size and pos then steps past it. "a\nb"
    // gives "a" and "b", while "a\n" gives only "a".
    if (end == std::string::npos) end = bytes->size();
    std::string line = bytes->substr(pos, end - pos);
    // Text mode drops a CR only before a LF, as the real readers do.
    if (end < bytes->size() && !line.empty() && line.back() == '\r') line.pop_back();
    on_line(line);
    pos = end + 1;
  }
  return true;
}

FakeResources::FakeResources() {
  table_[1] = "data\\data.ini";
  table_[2] = "data\\data.ini";
  table_[3] = "data\\data.ini";
  table_[4] = "DEZODI.dll";
}

bool FakeResources::LookupString(uint32_t id, ZELString* text) {
  if (!added_) return false;
  auto it = table_.find(id);
  // An empty entry is treated like a missing one, and *text stays untouched in both cases.
  if (it == table_.end() || it->second.empty()) return false;
  *text = FromUtf8(it->second);
  return true;
}

namespace {
std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative char values.
  for (auto& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

ZELString FakeModule::GetModulePath(const ZELString& file_name) {
  // Any name other than the library's gets the host path, so there is no failure answer.
  if (Lower(FileNameOf(library_path)) == Lower(ToUtf8(file_name))) return FromUtf8(library_path);
  return FromUtf8(host_path);
}

ZELString FakeModule::RemoveFileSpec(const ZELString& path) {
  size_t slash = path.find_last_of(Widen("\\/"));
  if (slash == ZELString::npos) return ZELString();
  // A root ("C:\" or "/") keeps its separator.
  bool root = slash == 0 || (slash == 2 && path[1] == ':');
  // "C:\a.dll" has its separator at 2 and gives "C:\", "C:\Tools\a.dll" gives "C:\Tools".
  return path.substr(0, root ? slash + 1 : slash);
}

bool FakeLanguage::GetUserLanguageName(ZELString* name) {
  if (language.empty()) return false;
  *name = FromUtf8(language);
  return true;
}

bool FakeLanguage::FindLanguageFile(const ZELString& file_name, const ZELString& lang,
                                    ZELString* path) {
  // The key is (language, file name), the reverse of the parameter order, and is matched with
  // exact case.
  auto it = files.find({ToUtf8(lang), ToUtf8(file_name)});
  if (it == files.end()) return false;
  *path = FromUtf8(it->second);
  return true;
}

std::string GuidToText(const platform::Guid& g) {
  // The text takes 36 characters and a terminator. Its form must match the keys of
  // FakePower::names, which are looked up with it.
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

namespace {
class FakePowerLibrary : public platform::PowerLibrary {
 public:
  explicit FakePowerLibrary(FakePower& power) : power_(power) {}
  // Counted on destruction, so a test can compare unloads with loads to see that libraries were
  // released.
  ~FakePowerLibrary() override { ++power_.unloads; }
  platform::WinError ReadFriendlyName(const platform::Guid& scheme, uint8_t* buffer,
                                      uint32_t* buffer_bytes) override {
    auto it = power_.names.find(GuidToText(scheme));
    if (it == power_.names.end()) return platform::WinError::kFileNotFound;
    ZELString name = FromUtf8(it->second);
    // Sizes are in bytes and include the terminator: "AB" needs (2 + 1) * 2 = 6. A smaller buffer
    // is left alone and the caller learns the size to retry with.
    uint32_t needed = static_cast<uint32_t>((name.size() + 1) * 2);
    if (*buffer_bytes < needed) {
      *buffer_bytes = needed;
      return platform::WinError::kMoreData;
    }
    PutUtf16(name + ZELCHAR(0), ByteOrder::kLittleEndian, buffer);
    *buffer_bytes = needed;
    return platform::WinError::kSuccess;
  }

 private:
  FakePower& power_;
};
}  // namespace

std::unique_ptr<platform::PowerLibrary> FakePower::LoadPowerLibrary() {
  if (!available) return nullptr;
  ++loads;
  return std::make_unique<FakePowerLibrary>(*this);
}

bool FakeCollation::Equal(const ZELString& left, const ZELString& right) {
  // Without a null, find gives npos and substr keeps the whole text.
  const std::string a = ToUtf8(left.substr(0, left.find(ZELCHAR{0})));
  const std::string b = ToUtf8(right.substr(0, right.find(ZELCHAR{0})));
  if (a == b) return true;
  for (const auto& [first, second] : equal_pairs)
    if ((a == first && b == second) || (a == second && b == first)) return true;
  return false;
}

// Unlike a lone FakeResources, the one in a full platform starts reachable; a test of the chain
// step must switch it off first.
FakePlatform::FakePlatform() { resources_.set_added(true); }
FakePlatform::~FakePlatform() = default;

}  // namespace dezodi::testing
