// Every committed fuzz input (fuzz/corpus/<target>: seeds; fuzz/regressions/
// <target>: inputs that once broke something) replayed through its target,
// so every build checks them, not only the clang fuzzing build. A target
// aborts on a broken promise, which fails this test with the target's
// message on stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/library_state_test_helper.h"
#include "fuzz_targets.h"

namespace dezodi {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  int (*run)(const uint8_t*, size_t);
};

const Target kTargets[] = {
    {"profile_parser", fuzz::ProfileParserTarget}, {"function_ids", fuzz::FunctionIdsTarget},
    {"command_list", fuzz::CommandListTarget},     {"guid_text", fuzz::GuidTextTarget},
    {"reg_parser", fuzz::RegParserTarget},         {"exports", fuzz::ExportsTarget},
};

std::vector<fs::path> Inputs(const std::string& target) {
  std::vector<fs::path> files;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(DEZODI_FUZZ_DIR) / kind / target;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class FuzzReplayTest : public ::testing::TestWithParam<Target> {
 protected:
  // The exports target loads the library on the in-memory platform; the
  // next suite gets the real one back.
  void TearDown() override { LibraryStateTestHelper::Reload(); }
};

TEST_P(FuzzReplayTest, EveryCommittedInputKeepsItsPromises) {
  const Target& target = GetParam();
  const std::vector<fs::path> inputs = Inputs(target.name);
  // The seed corpus is committed with the targets: none may be empty.
  ASSERT_FALSE(inputs.empty()) << "no inputs under " << DEZODI_FUZZ_DIR << " for " << target.name;
  for (const fs::path& path : inputs) {
    SCOPED_TRACE(path.string());
    const std::vector<uint8_t> bytes = ReadAll(path);
    EXPECT_EQ(0, target.run(bytes.data(), bytes.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace dezodi
