// An in-memory platform: every service as plain, settable data.
#ifndef DEZODI_TESTS_SUPPORT_FAKE_PLATFORM_H_
#define DEZODI_TESTS_SUPPORT_FAKE_PLATFORM_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "support/fake_registry.h"

namespace dezodi::testing {

// Files by path. Paths are compared after turning '\' into '/' and
// collapsing doubled separators, so "C:\\x" and "C:\x" name one file.
class FakeFiles : public platform::ProfileReader, public platform::TextFileReader {
 public:
  void Put(const std::string& path, const std::string& bytes);
  void Remove(const std::string& path);
  // Counts the times a file was opened by either reader.
  int open_count(const std::string& path) const;

  uint32_t ReadProfileInt(const ZELString& section, const ZELString& key, int32_t default_value,
                          const ZELString& file) override;
  uint32_t ReadProfileText(const ZELString& section, const ZELString& key,
                           const ZELString& default_text, ZELCHAR* buffer, uint32_t buffer_chars,
                           const ZELString& file) override;
  bool ReadLines(const ZELString& path,
                 const std::function<void(const std::string& line)>& on_line) override;

  static std::string Normalize(const std::string& path);

 private:
  const std::string* Find(const ZELString& path);
  std::map<std::string, std::string> files_;
  std::map<std::string, int> opens_;
};

class FakeResources : public platform::Resources {
 public:
  // The shipped table, not yet reachable.
  FakeResources();
  void AddLibraryToResourceChain() override { added_ = true; }
  bool LookupString(uint32_t id, ZELString* text) override;

  void SetEntry(uint32_t id, const std::string& text) { table_[id] = text; }
  void RemoveEntry(uint32_t id) { table_.erase(id); }
  bool added() const { return added_; }
  void set_added(bool added) { added_ = added; }

 private:
  std::map<uint32_t, std::string> table_;
  bool added_ = false;
};

class FakeModule : public platform::Module {
 public:
  ZELString GetModulePath(const ZELString& file_name) override;
  ZELString RemoveFileSpec(const ZELString& path) override;

  // The library's file (matched by file name, any case) and the host's.
  std::string library_path = "C:\\Tools\\DEZODI.dll";
  std::string host_path = "C:\\Host\\host.exe";
};

class FakeLanguage : public platform::Language {
 public:
  bool GetUserLanguageName(ZELString* name) override;
  bool FindLanguageFile(const ZELString& file_name, const ZELString& language,
                        ZELString* path) override;

  std::string language = "en-US";  // empty: the language cannot be had
  // (language, file name) -> path the lookup answers.
  std::map<std::pair<std::string, std::string>, std::string> files;
};

class FakePower : public platform::Power {
 public:
  std::unique_ptr<platform::PowerLibrary> LoadPowerLibrary() override;

  bool available = true;
  // Friendly names by GUID text in lower case with hyphens, no braces.
  std::map<std::string, std::string> names;
  int loads = 0;
  int unloads = 0;
};

// Texts are equal when identical up to their first null, or when they form
// one of `equal_pairs` (UTF-8, either order): the platforms' own rules are
// their backends' business, and tests name the pairs they need.
class FakeCollation : public platform::Collation {
 public:
  bool Equal(const ZELString& left, const ZELString& right) override;

  std::vector<std::pair<std::string, std::string>> equal_pairs;
};

std::string GuidToText(const platform::Guid& guid);

class FakePlatform : public platform::Platform {
 public:
  FakePlatform();
  ~FakePlatform() override;

  platform::Registry& registry() override { return registry_; }
  platform::ProfileReader& profile() override { return files_; }
  platform::TextFileReader& text_files() override { return files_; }
  platform::Resources& resources() override { return resources_; }
  platform::Module& module() override { return module_; }
  platform::Language& language() override { return language_; }
  platform::Power& power() override { return power_; }
  platform::Collation& collation() override { return collation_; }

  FakeRegistry& fake_registry() { return registry_; }
  FakeFiles& files() { return files_; }
  FakeResources& fake_resources() { return resources_; }
  FakeModule& fake_module() { return module_; }
  FakeLanguage& fake_language() { return language_; }
  FakePower& fake_power() { return power_; }
  FakeCollation& fake_collation() { return collation_; }

 private:
  FakeRegistry registry_;
  FakeFiles files_;
  FakeResources resources_;
  FakeModule module_;
  FakeLanguage language_;
  FakePower power_;
  FakeCollation collation_;
};

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_SUPPORT_FAKE_PLATFORM_H_
