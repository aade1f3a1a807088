// What the tool reads and writes whole, with bounded time and memory:
// inputs that never end or would not fit, a tree deeper than any walk
// should go, outputs that fail half-way.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/cli_fixture.h"

namespace dezodi::testing {
namespace {

// Each run must end well within these: the faults they guard against
// blocked for ever or grew to gigabytes.
constexpr unsigned kSeconds = 60;
// 512 MiB, in the kilobytes that Linux uses for ru_maxrss, from which WaitProcess takes the peak.
constexpr long kMaxRssKb = 512 * 1024;

const char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

// A file of `size` bytes that takes no room on disk.
void MakeSparseFile(const std::string& path, off_t size) {
  // truncate needs an existing file, hence the empty write first. It then extends the file with a
  // hole that reads as zeros.
  WriteWholeFile(path, "");
  ASSERT_EQ(0, truncate(path.c_str(), size)) << path;
}

TEST_F(CliTest, InputsThatAreNotRegularFilesOrTooLargeAreRefused) {
  const std::string fifo = (dir() / "fifo").string();
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string sparse = (dir() / "sparse.reg").string();
  MakeSparseFile(sparse, off_t{1} << 30);
  // (32 << 20) + 1 is 33554433 bytes, a single byte more than 32 MiB, so a limit that is off by
  // one shows here.
  const std::string exactly_too_large = (dir() / "large.reg").string();
  MakeSparseFile(exactly_too_large, (off_t{32} << 20) + 1);
  // A data directory whose definition file or strings file is one of them.
  auto data_dir = [this](const std::string& name, const std::function<void(std::string)>& make) {
    std::filesystem::path d = dir() / name;
    std::filesystem::create_directories(d / "data");
    std::filesystem::create_directories(d / "en-US");
    WriteWholeFile(d / "data" / "data.ini", "[Function3]\nEnable=1\n");
    WriteWholeFile(d / "en-US" / "ZELStrings.ini", "[Function]\n");
    // Runs last, over a directory that already has both files, so that a refusal comes from the
    // one file it replaces.
    make(d.string());
    return d.string();
  };
  const std::string fifo_data = data_dir("fifo-data", [](std::string d) {
    // mkfifo fails on a name that exists, so the regular file has to go first.
    std::filesystem::remove(d + "/data/data.ini");
    mkfifo((d + "/data/data.ini").c_str(), 0600);
  });
  const std::string huge_strings = data_dir("huge-strings", [](std::string d) {
    // 4 << 30 does not fit a 32-bit int, so the shift is done in off_t.
    MakeSparseFile(d + "/en-US/ZELStrings.ini", off_t{4} << 30);
  });

  struct Case {
    const char* label;
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {"import of a FIFO", {"reg", "import", fifo}, "is a FIFO: only regular files are read"},
      {"import of a device", {"reg", "import", "/dev/zero"}, "is a device"},
      {"import of a directory", {"reg", "import", dir().string()}, "is a directory"},
      {"import of a sparse file of 1 GiB", {"reg", "import", sparse}, "larger than 32 MiB"},
      {"import of a byte over the cap", {"reg", "import", exactly_too_large}, "larger than 32 MiB"},
      {"check of a FIFO", {"check", "--dir", fifo_data}, "data.ini is a FIFO"},
      {"check of a 4 GiB strings file", {"check", "--dir", huge_strings}, "larger than 32 MiB"},
  };
  const std::string before = ReadWholeFile(registry() + "/machine.hive");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CliRunOptions limits;
    // A run that blocks is ended by SIGALRM and reported as 128 + 14 = 142, so a hang shows as a
    // wrong exit code below.
    limits.seconds = kSeconds;
    CliResult r = RunWith(c.args, limits);
    // 1 and not 2: the command line is well formed, and it is the input that is refused.
    EXPECT_EQ(r.code, 1) << r;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r;
    EXPECT_NE(r.err.find(c.args[0] == "reg" ? "(nothing imported)" : "(nothing checked)"),
              std::string::npos)
        << r;
    EXPECT_LT(r.max_rss_kb, kMaxRssKb);
  }
  EXPECT_EQ(ReadWholeFile(registry() + "/machine.hive"), before);
}

TEST_F(CliTest, DeletingATreeFiftyThousandKeysDeepIsBounded) {
  std::string path = "HKEY_CURRENT_USER\\Software\\Deep";
  // Two characters for each of 50,000 levels: the section line alone is over 100,000 characters
  // long.
  for (int i = 0; i < 50000; ++i) path += "\\k";
  const std::string make = (dir() / "make.reg").string();
  WriteWholeFile(make, std::string(kHeader) + "[" + path + "]\r\n\"v\"=dword:00000001\r\n" +
                           "[HKEY_CURRENT_USER\\Software\\Kept]\r\n");
  CliRunOptions limits;
  limits.seconds = kSeconds;
  CliResult made = RunWith({"reg", "import", make}, limits);
  // Asserted, since removing a tree that was not made would pass without testing anything.
  ASSERT_EQ(made.code, 0) << made;

  const std::string remove = (dir() / "remove.reg").string();
  WriteWholeFile(remove, std::string(kHeader) + "[-HKEY_CURRENT_USER\\Software\\Deep]\r\n");
  CliResult removed = RunWith({"reg", "import", remove}, limits);
  EXPECT_EQ(removed.code, 0) << removed;
  EXPECT_LT(removed.max_rss_kb, kMaxRssKb);

  // The whole text is compared: nothing of Deep may remain at any level, and its sibling Kept must
  // still be there.
  CliResult left = RunWith({"reg", "export", "HKEY_CURRENT_USER\\Software"}, limits);
  EXPECT_EQ(left.out,
            "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Kept]\n\n")
      << left;
}

TEST_F(CliTest, FailedWritesFailTheCommandAndKeepTheOldFile) {
  const std::string key = "HKEY_LOCAL_MACHINE\\SYSTEM";
  CliRunOptions full;
  // /dev/full opens normally and then fails writes with ENOSPC, so the command has to notice the
  // error while writing its output.
  full.stdout_path = "/dev/full";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"reg", "export", key}, {"--json", "reg", "export", key}, {"functions"}}) {
    SCOPED_TRACE(args.back());
    CliResult r = RunWith(args, full);
    EXPECT_EQ(r.code, 1) << r;
    EXPECT_NE(r.err.find("cannot write to standard output: No space left on device"),
              std::string::npos)
        << r;
  }

  // An export larger than the file size limit, over an existing file.
  const std::string big = (dir() / "big.reg").string();
  std::string hex;
  // The first byte takes 2 characters and the other 99,999 take 3, which makes 299,999. The
  // exported file has about twice as many bytes, which puts it over the limit set below.
  for (int i = 0; i < 100000; ++i) hex += i ? ",00" : "00";
  WriteWholeFile(big, std::string(kHeader) +
                          "[HKEY_CURRENT_USER\\Software\\Big]\r\n\"b\"=hex:" + hex + "\r\n");
  ASSERT_EQ(Run({"reg", "import", big}).code, 0);
  const std::string file = (dir() / "out.reg").string();
  WriteWholeFile(file, "the old file");
  // A mode set by hand, so that the last check can tell a mode carried over from one given to a
  // new file.
  ASSERT_EQ(0, chmod(file.c_str(), 0640));
  CliRunOptions small;
  small.file_size = 300 * 1024;  // above the hive's files, below the export's 600 KB
  CliResult failed =
      RunWith({"reg", "export", "HKEY_CURRENT_USER\\Software\\Big", "-o", file}, small);
  EXPECT_EQ(failed.code, 1) << failed;
  EXPECT_NE(failed.err.find("File too large"), std::string::npos) << failed;
  EXPECT_EQ(ReadWholeFile(file), "the old file");
  // A failed export must not leave a partial file beside its target; such a file would have
  // ".out.reg." in its name.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir()))
    names.push_back(entry.path().filename().string());
  for (const auto& name : names) EXPECT_EQ(name.find(".out.reg."), std::string::npos) << name;

  // Written in full, the new file takes the old one's place and mode.
  CliResult written = Run({"reg", "export", "HKEY_CURRENT_USER\\Software\\Big", "-o", file});
  EXPECT_EQ(written.code, 0) << written;
  EXPECT_GT(ReadWholeFile(file).size(), 600000u);
  struct stat st;
  ASSERT_EQ(0, stat(file.c_str(), &st));
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace dezodi::testing
