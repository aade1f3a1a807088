// The shared library makes exactly the 23 exports visible, nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "e2e/export_names.h"

namespace {

TEST(SharedLibrary, DynamicSymbolsAreExactlyTheExports) {
  const std::set<std::string> expected(std::begin(dezodi::testing::kExportNames),
                                       std::end(dezodi::testing::kExportNames));
  const std::string command =
      std::string("nm -D --defined-only --format=posix '") + DEZODI_LIBRARY_FILE + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::set<std::string> found;
  char line[4096];
  while (fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    std::string name = text.substr(0, text.find(' '));
    // Version nodes of the version script are not functions.
    if (name.empty() || text.find(" A ") != std::string::npos) continue;
    found.insert(name);
  }
  EXPECT_EQ(expected, found);
}

}  // namespace
