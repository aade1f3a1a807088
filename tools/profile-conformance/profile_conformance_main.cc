// profile-conformance: runs the INI conformance manifest through the
// platform's profile reader (on Windows the real API, elsewhere our own
// reader) and prints the result lines in the recording harness's format,
// or, with --check, compares them with a golden file.
//
//   profile-conformance [--check GOLDEN [--differences FILE]] MANIFEST CORPUS_DIR
//
// File fields are relative to CORPUS_DIR, which is made absolute first;
// "raw:NAME" passes NAME unchanged, relative to the working directory (run
// from inside the corpus, as the golden file was made). Queries with a null
// section, key or file are skipped: the library never uses those forms.
// With --check only failures and documented differences are printed; the
// exit status is 1 on any failure. The differences file lists, per
// platform ("posix", "win32"), the ids whose result is expected to differ
// from the golden machine's and why.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "platform/platform.h"
#include "platform/text.h"
#include "support/profile_manifest.h"

namespace dezodi {
namespace {

#ifdef _WIN32
constexpr char kPlatformName[] = "win32";
#else
constexpr char kPlatformName[] = "posix";
#endif

using testing::ProfileQuery;

class PlatformTarget : public testing::ProfileQueryTarget {
 public:
  PlatformTarget(platform::ProfileReader& reader, ZELString corpus_dir)
      : reader_(reader), corpus_dir_(std::move(corpus_dir)) {}

  uint32_t ReadText(const ProfileQuery& query, const ZELString& default_text, ZELCHAR* buffer,
                    uint32_t buffer_chars) override {
    return reader_.ReadProfileText(query.section, query.key, default_text, buffer, buffer_chars,
                                   PathOf(query));
  }

  uint32_t ReadInt(const ProfileQuery& query) override {
    return reader_.ReadProfileInt(query.section, query.key, query.int_default, PathOf(query));
  }

 private:
  // As the harness: directory, a backslash, the relative name. On POSIX
  // this also puts the reader's backslash rule to work on every query.
  ZELString PathOf(const ProfileQuery& query) const {
    if (query.file_kind == ProfileQuery::FileKind::kRaw) return query.file;
    return corpus_dir_ + ZELCHAR('\\') + query.file;
  }

  platform::ProfileReader& reader_;
  ZELString corpus_dir_;
};

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

int Usage() {
  std::fprintf(stderr,
               "usage: profile-conformance [--check GOLDEN [--differences FILE]] "
               "MANIFEST CORPUS_DIR\n");
  return 2;
}

bool ReadOrComplain(const std::string& path, const char* what, std::string* bytes) {
  if (testing::ReadWholeFile(path, bytes)) return true;
  std::fprintf(stderr, "cannot read %s %s\n", what, path.c_str());
  return false;
}

int Run(int argc, char** argv) {
  std::string golden_path, differences_path;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--check" || arg == "--differences") && i + 1 < argc) {
      (arg == "--check" ? golden_path : differences_path) = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2 || (!differences_path.empty() && golden_path.empty())) return Usage();

  std::string manifest_text, error;
  std::vector<ProfileQuery> queries;
  if (!ReadOrComplain(positional[0], "manifest", &manifest_text)) return 2;
  if (!testing::ParseProfileManifest(manifest_text, &queries, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::error_code ec;
  std::filesystem::path corpus =
      std::filesystem::absolute(std::filesystem::u8path(positional[1]), ec);
  if (ec) {
    std::fprintf(stderr, "cannot resolve %s\n", positional[1].c_str());
    return 2;
  }

  std::unique_ptr<platform::Platform> platform = platform::NewPlatform();
  PlatformTarget target(platform->profile(), FromUtf8(corpus.u8string()));
  std::vector<std::pair<std::string, std::string>> results;
  std::map<std::string, std::string> actual, skipped;
  for (const ProfileQuery& query : queries) {
    std::string reason;
    std::string line = testing::RunProfileQuery(query, target, &reason);
    if (line.empty()) {
      skipped[query.id] = reason;
      continue;
    }
    results.emplace_back(query.id, line);
    actual[query.id] = line;
  }

  if (golden_path.empty()) {
    PrintLine(std::string("# ini-conformance v1\treader=dezodi-") + kPlatformName +
              "\tptr=" + std::to_string(sizeof(void*) * 8));
    PrintLine("# id\tkind\tret\ttext\tflags");
    for (const auto& [id, line] : results) PrintLine(line);
    for (const auto& [id, reason] : skipped) PrintLine("# skipped " + id + ": " + reason);
    return 0;
  }

  std::string golden_text, differences_text;
  std::map<std::string, testing::ProfileDifference> differences;
  if (!ReadOrComplain(golden_path, "golden file", &golden_text)) return 2;
  if (!differences_path.empty()) {
    if (!ReadOrComplain(differences_path, "differences file", &differences_text)) return 2;
    if (!testing::ParseProfileDifferences(differences_text, kPlatformName, &differences, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
  }
  testing::ProfileComparison comparison = testing::CompareProfileResults(
      testing::ParseProfileResults(golden_text), actual, skipped, differences);
  for (const std::string& note : comparison.notes) PrintLine("note: " + note);
  for (const std::string& failure : comparison.failures) PrintLine("FAIL " + failure);
  PrintLine("profile-conformance (" + std::string(kPlatformName) +
            "): " + std::to_string(comparison.matched) + " match the golden file, " +
            std::to_string(comparison.notes.size()) + " documented differences, " +
            std::to_string(comparison.failures.size()) + " failures");
  return comparison.failures.empty() ? 0 : 1;
}

}  // namespace
}  // namespace dezodi

int main(int argc, char** argv) {
#ifdef _WIN32
  // The result lines end in LF, like the golden file.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  return dezodi::Run(argc, argv);
}
