// The in-memory platform of tests/support with every file parsed once. The
// files of one fuzz run never change, and parsing them again at every key
// read (as the plain fake does, to see changes) would spend the fuzzing
// time there.
#ifndef DEZODI_FUZZ_TARGETS_FUZZ_PLATFORM_H_
#define DEZODI_FUZZ_TARGETS_FUZZ_PLATFORM_H_

#include <map>
#include <string>

#include "platform/common/profile_parser.h"
#include "platform/profile.h"
#include "support/fake_platform.h"

namespace dezodi::fuzz {

class ParsedFiles : public platform::ProfileReader {
 public:
  void Put(const std::string& path, const std::string& bytes);
  void Remove(const std::string& path);

  uint32_t ReadProfileInt(const ZELString& section, const ZELString& key, int32_t default_value,
                          const ZELString& file) override;
  uint32_t ReadProfileText(const ZELString& section, const ZELString& key,
                           const ZELString& default_text, ZELCHAR* buffer, uint32_t buffer_chars,
                           const ZELString& file) override;

 private:
  const platform::ProfileDocument* Find(const ZELString& file) const;
  std::map<std::string, platform::ProfileDocument> documents_;
};

class FuzzPlatform : public testing::FakePlatform {
 public:
  // The file for the line reader and, parsed, for the keyed reads.
  void PutFile(const std::string& path, const std::string& bytes);
  void RemoveFile(const std::string& path);

  platform::ProfileReader& profile() override { return parsed_; }

 private:
  ParsedFiles parsed_;
};

}  // namespace dezodi::fuzz

#endif  // DEZODI_FUZZ_TARGETS_FUZZ_PLATFORM_H_
