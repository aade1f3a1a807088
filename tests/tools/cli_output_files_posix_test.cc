// Files others control: an output name that is another user's symbolic
// link (planted in a shared sticky directory) is refused, and the file it
// names is left alone; the user's own link is replaced by the new file, its
// target untouched. Input files must be regular: a FIFO is refused at once.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 12345;

struct OutputCase {
  const char* name;
  std::vector<std::string> args;  // the output file is appended after -o
};

TEST_F(CliTest, OutputNamesThatAreLinksAreReplacedOnlyWhenTheLinkIsTheUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
  const OutputCase kCases[] = {
      {"reg export", {"reg", "export", "HKEY_LOCAL_MACHINE\\Software", "-o"}},
      {"export-scheme", {"export-scheme", "0", "-o"}},
  };
  const fs::path shared = dir() / "shared";
  fs::create_directories(shared);
  chmod(shared.c_str(), 01777);
  int n = 0;
  for (const OutputCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path secret = dir() / ("secret" + std::to_string(n));
    WriteWholeFile(secret, "root's own\n");
    chmod(secret.c_str(), 0600);
    // Another user's link: refused, the target unchanged.
    const fs::path planted = shared / ("planted" + std::to_string(n));
    fs::create_symlink(secret, planted);
    ASSERT_EQ(lchown(planted.c_str(), kOtherUser, kOtherUser), 0);
    std::vector<std::string> args = c.args;
    args.push_back(planted.string());
    CliResult r = Run(args);
    EXPECT_EQ(r.code, 1) << r;
    EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r;
    EXPECT_EQ(ReadWholeFile(secret), "root's own\n");
    EXPECT_TRUE(fs::is_symlink(planted));
    // The user's own link: the link is replaced, its target unchanged.
    const fs::path own = shared / ("own" + std::to_string(n));
    fs::create_symlink(secret, own);
    args.back() = own.string();
    r = Run(args);
    EXPECT_EQ(r.code, 0) << r;
    EXPECT_FALSE(fs::is_symlink(own));
    EXPECT_TRUE(fs::is_regular_file(own));
    EXPECT_EQ(ReadWholeFile(secret), "root's own\n");
    ++n;
  }
}

TEST_F(CliTest, ImportSchemeRefusesAFifoAtOnce) {
  const fs::path fifo = dir() / "scheme.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Nobody writes the FIFO: reading it would wait for ever.
  CliResult r = Run({"import-scheme", fifo.string()});
  EXPECT_EQ(r.code, 1) << r;
  EXPECT_NE(r.err.find("a FIFO"), std::string::npos) << r;
}

}  // namespace
}  // namespace dezodi::testing
