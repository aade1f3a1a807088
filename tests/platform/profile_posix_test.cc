#include "platform/posix/profile_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/text_file_posix.h"
#include "platform/text.h"

namespace dezodi::platform {
namespace {

namespace fs = std::filesystem;

class PosixFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dezodi-profile-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good());
  }

  // Writes over the existing file without making a new one (same inode).
  void Overwrite(const std::string& name, const std::string& bytes) {
    int fd = open(PathOf(name).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }

  void SetModified(const std::string& name, time_t seconds, long nanoseconds) {
    timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, PathOf(name).c_str(), times, 0), 0);
  }

  struct stat StatOf(const std::string& name) {
    struct stat st = {};
    EXPECT_EQ(stat(PathOf(name).c_str(), &st), 0);
    return st;
  }
  ino_t InodeOf(const std::string& name) { return StatOf(name).st_ino; }

  std::string Read(const std::string& path, const std::string& default_text = "---") {
    ZELCHAR buffer[64];
    uint32_t n = reader_.ReadProfileText(FromUtf8("S"), FromUtf8("k"), FromUtf8(default_text),
                                         buffer, 64, FromUtf8(path));
    return ToUtf8(ZELString(buffer, n));
  }

  // An hour ago: old enough for the reader to keep the parsed file.
  static time_t Settled() { return std::time(nullptr) - 3600; }

  std::string dir_;
  PosixProfileReader reader_;
};

TEST_F(PosixFileTest, KeepsAnUnchangedFileParsed) {
  Write("a.ini", "[S]\nk=one\n");
  SetModified("a.ini", Settled(), 0);
  EXPECT_EQ(Read(PathOf("a.ini")), "one");
  EXPECT_EQ(Read(PathOf("a.ini")), "one");
  EXPECT_EQ(reader_.ReadProfileInt(FromUtf8("S"), FromUtf8("k"), 7, FromUtf8(PathOf("a.ini"))), 0u);
  EXPECT_EQ(reader_.parse_count(), 1u);
}

// A kept file grows as its sections are first read; the budget must take
// back what it gave the file, or a later file would push every other out.
TEST_F(PosixFileTest, AKeptFileThatGrewLeavesTheBudgetAsItFoundIt) {
  // Short key lines: their index outgrows the text and the section table.
  std::string big;
  for (int i = 0; i < 200; ++i) {
    big += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    for (int j = 0; j < 50; ++j) big += "a" + std::to_string(j) + "\n";
  }
  Write("big.ini", big);
  Write("b.ini", "[S]\nk=1\n");
  SetModified("big.ini", Settled(), 0);
  SetModified("b.ini", Settled(), 0);
  PosixProfileReader reader(4, size_t{1} << 20);
  auto read = [&](const std::string& name, const std::string& section) {
    return reader.ReadProfileInt(FromUtf8(section), FromUtf8("k"), -1, FromUtf8(PathOf(name)));
  };
  EXPECT_EQ(read("b.ini", "S"), 1u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(read("big.ini", "S" + std::to_string(i)), uint32_t(i));
  EXPECT_EQ(reader.parse_count(), 2u);
  SetModified("big.ini", Settled() - 60, 0);  // changed: dropped at the next read
  EXPECT_EQ(read("big.ini", "S5"), 5u);
  EXPECT_EQ(reader.parse_count(), 3u);
  EXPECT_EQ(read("b.ini", "S"), 1u);
  EXPECT_EQ(reader.parse_count(), 3u);
}

TEST_F(PosixFileTest, SeesAChangeOfTheSameSizeWithinTheSameSecond) {
  time_t second = Settled();
  Write("a.ini", "[S]\nk=aaaa\n");
  SetModified("a.ini", second, 0);
  EXPECT_EQ(Read(PathOf("a.ini")), "aaaa");
  ino_t inode = InodeOf("a.ini");

  Overwrite("a.ini", "[S]\nk=bbbb\n");
  SetModified("a.ini", second, 1);  // one nanosecond later
  ASSERT_EQ(InodeOf("a.ini"), inode);
  if (StatOf("a.ini").st_mtim.tv_nsec != 1) GTEST_SKIP() << "the file system keeps no nanoseconds";
  EXPECT_EQ(Read(PathOf("a.ini")), "bbbb");
}

TEST_F(PosixFileTest, SeesAChangeThatRestoredTheModificationTime) {
  time_t second = Settled();
  Write("a.ini", "[S]\nk=aaaa\n");
  SetModified("a.ini", second, 5);
  EXPECT_EQ(Read(PathOf("a.ini")), "aaaa");
  timespec seen = StatOf("a.ini").st_ctim;
  // Rewrite until the file system's clock has moved the change time on
  // (bounded; a clock tick is milliseconds, or a second on coarse ones).
  bool moved = false;
  for (int attempt = 0; attempt < 300 && !moved; ++attempt) {
    timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    Overwrite("a.ini", "[S]\nk=bbbb\n");
    SetModified("a.ini", second, 5);
    timespec now = StatOf("a.ini").st_ctim;
    moved = now.tv_sec != seen.tv_sec || now.tv_nsec != seen.tv_nsec;
  }
  ASSERT_TRUE(moved);
  EXPECT_EQ(Read(PathOf("a.ini")), "bbbb");
}

TEST_F(PosixFileTest, SeesARewriteMadeRightAfterARead) {
  // No times are set: the file is as new as the reads, which is where a
  // coarse file system clock could hide the second write.
  Write("a.ini", "[S]\nk=aaaa\n");
  EXPECT_EQ(Read(PathOf("a.ini")), "aaaa");
  for (const char* value : {"bbbb", "cccc"}) {
    Overwrite("a.ini", std::string("[S]\nk=") + value + "\n");
    EXPECT_EQ(Read(PathOf("a.ini")), value);
  }
}

// A file written just before it was read may be written again within one
// tick of its file system's clock: it is kept only once it is older than a
// tick can be. Times with a fraction of a second come from a fine clock.
TEST_F(PosixFileTest, KeepsAYoungFileOnlyOnceNoTickCanHideAWrite) {
  struct Case {
    const char* what;
    double age_seconds;  // before now
    bool whole_second;   // the time has no fraction
    bool kept;
  };
  const Case cases[] = {
      {"fine clock, just written", 0.0, false, false},
      {"fine clock, a quarter second old", 0.25, false, true},
      {"whole seconds, one second old", 1.0, true, false},
      {"whole seconds, three seconds old", 3.0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PosixProfileReader reader;
    Write("young.ini", "[S]\nk=v\n");
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    double at = static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9 - c.age_seconds;
    time_t seconds = static_cast<time_t>(at);
    long nanoseconds = c.whole_second ? 0 : static_cast<long>((at - seconds) * 1e9) | 1;
    SetModified("young.ini", seconds, nanoseconds);
    const ZELString file = FromUtf8(PathOf("young.ini"));
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(reader.ReadProfileInt(FromUtf8("S"), FromUtf8("k"), 7, file), 0u);
    EXPECT_EQ(reader.parse_count(), c.kept ? 1u : 2u);
  }
}

// One export call looks at each file once: it sees the file as it was at
// its first read, and the next call sees the change.
TEST_F(PosixFileTest, ACallScopeLooksAtEachFileOnce) {
  Write("a.ini", "[S]\nk=aaaa\n");
  Write("b.ini", "[S]\nk=bbbb\n");
  reader_.BeginCallScope();
  EXPECT_EQ(Read(PathOf("a.ini")), "aaaa");
  Overwrite("a.ini", "[S]\nk=AAAA\n");
  fs::remove(PathOf("b.ini"));
  reader_.BeginCallScope();  // nested: still the same call
  EXPECT_EQ(Read(PathOf("a.ini")), "aaaa");
  reader_.EndCallScope();
  EXPECT_EQ(Read(PathOf("a.ini")), "aaaa");
  EXPECT_EQ(Read(PathOf("b.ini")), "---");  // first read in this call: gone
  reader_.EndCallScope();

  EXPECT_EQ(Read(PathOf("a.ini")), "AAAA");
  Overwrite("a.ini", "[S]\nk=aaaa\n");
  EXPECT_EQ(Read(PathOf("a.ini")), "aaaa");  // outside a call: every read looks
}

// Within a call the sections asked for last are remembered by the name
// given: names of one length and first letter, a name too long to keep, a
// section that is absent, and a name changed in place are each read right.
TEST_F(PosixFileTest, ACallScopeTellsTheSectionsItRemembersApart) {
  const std::string long_name(40, 'L');
  Write("a.ini", "[Sa]\nk=1\n[Sb]\nk=2\n[Sc]\nk=3\n[" + long_name + "]\nk=4\n[" + long_name +
                     "x]\nk=5\n[S1z]\nk=6\n[S2z]\nk=7\n");
  const ZELString file = FromUtf8(PathOf("a.ini")), key = FromUtf8("k");
  reader_.BeginCallScope();
  ZELString section = FromUtf8("Sa");
  const struct {
    std::string section;
    uint32_t expected;
  } reads[] = {{"Sa", 1},
               {"Sb", 2},
               {"Sc", 3},
               {"Sa", 1},
               {"Sd", 9},
               {"Sc", 3},
               {"Sd", 9},
               {"Sb", 2},
               {"sB", 2},
               {long_name, 4},
               {long_name + "x", 5},
               {"S1z", 6},  // the same first and last units
               {"S2z", 7},
               {"S1z", 6},
               {"Sa", 1}};
  for (const auto& read : reads) {
    section.assign(FromUtf8(read.section));  // the same string, changed in place
    EXPECT_EQ(reader_.ReadProfileInt(section, key, 9, file), read.expected) << read.section;
  }
  reader_.EndCallScope();
}

// A call scope is its thread's: another thread's read meanwhile is no part
// of that call and looks at the file.
TEST_F(PosixFileTest, ACallScopeBelongsToItsThread) {
  Write("a.ini", "[S]\nk=aaaa\n");
  reader_.BeginCallScope();
  EXPECT_EQ(Read(PathOf("a.ini")), "aaaa");
  Overwrite("a.ini", "[S]\nk=bbbb\n");
  std::string other;
  std::thread([&] {
    reader_.BeginCallScope();  // its own call, while the first is open
    other = Read(PathOf("a.ini"));
    reader_.EndCallScope();
  }).join();
  EXPECT_EQ(other, "bbbb");
  EXPECT_EQ(Read(PathOf("a.ini")), "aaaa");
  reader_.EndCallScope();
  EXPECT_EQ(Read(PathOf("a.ini")), "bbbb");
}

// The reader decodes an 8-bit file as it reads it, in chunks of 64 KiB: a
// sequence cut by a chunk's end reads as a whole one, and a file with a byte
// order mark is still read by its mark.
TEST_F(PosixFileTest, ReadsLargeFilesWhateverTheChunksCut) {
  const std::string value = "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";  // u-umlaut, euro, emoji
  for (size_t before = 65536 - 12; before <= 65536 + 1; ++before) {
    std::string head = "[P]\nx=" + std::string(before - 13, 'a') + "\n[S]\nk=";
    Write("big.ini", head + value + "\n");
    EXPECT_EQ(Read(PathOf("big.ini")), "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80") << before;
  }
  Write("bom.ini", "\xEF\xBB\xBF" + std::string(70000, '\n') + "[S]\nk=\xE2\x82\xAC\n");
  EXPECT_EQ(Read(PathOf("bom.ini")), "\xE2\x82\xAC");
  Write("utf16.ini", std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xAC\x20", 16));
  EXPECT_EQ(Read(PathOf("utf16.ini")), "\xE2\x82\xAC");
}

TEST_F(PosixFileTest, SeesAReplacedFile) {
  time_t second = Settled();
  Write("a.ini", "[S]\nk=old\n");
  SetModified("a.ini", second, 0);
  EXPECT_EQ(Read(PathOf("a.ini")), "old");
  Write("new.ini", "[S]\nk=new\n");
  SetModified("new.ini", second, 0);
  ASSERT_EQ(std::rename(PathOf("new.ini").c_str(), PathOf("a.ini").c_str()), 0);
  EXPECT_EQ(Read(PathOf("a.ini")), "new");

  ASSERT_EQ(std::remove(PathOf("a.ini").c_str()), 0);
  EXPECT_EQ(Read(PathOf("a.ini")), "---");
}

TEST_F(PosixFileTest, MissingFileReadsAsEmptyButAnUnopenablePathKeepsQuotes) {
  ASSERT_TRUE(fs::create_directory(PathOf("dir.ini")));
  Write("plain.ini", "[S]\nk=v\n");
  ASSERT_EQ(mkfifo(PathOf("fifo.ini").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    const char* expected;
  };
  const Case cases[] = {
      {"missing file", PathOf("missing.ini"), "q"},
      {"missing directory", PathOf("nodir/x.ini"), "\"q\""},
      {"file as a directory", PathOf("plain.ini/x.ini"), "\"q\""},
      {"directory", PathOf("dir.ini"), "\"q\""},
      {"fifo (never blocks)", PathOf("fifo.ini"), "\"q\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.path, "\"q\"  "), c.expected) << c.name;
    EXPECT_EQ(reader_.ReadProfileInt(FromUtf8("S"), FromUtf8("k"), -2, FromUtf8(c.path)),
              4294967294u)
        << c.name;
  }
}

TEST_F(PosixFileTest, BackslashesAndDoubledSeparators) {
  ASSERT_TRUE(fs::create_directory(PathOf("sub")));
  Write("sub/a.ini", "[S]\nk=found\n");
  EXPECT_EQ(Read(dir_ + "\\sub\\a.ini"), "found");
  EXPECT_EQ(Read(dir_ + "\\\\sub\\\\a.ini"), "found");
  EXPECT_EQ(Read(dir_ + "//sub/\\a.ini"), "found");

  // Relative names are relative to the working directory.
  std::string previous = fs::current_path().string();
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  std::string relative = Read("sub\\a.ini");
  std::string dotted = Read(".\\sub\\a.ini");
  ASSERT_EQ(chdir(previous.c_str()), 0);
  EXPECT_EQ(relative, "found");
  EXPECT_EQ(dotted, "found");
}

TEST(PosixProfileCacheTest, DropsTheLeastRecentlyUsedFile) {
  std::string pattern = (fs::temp_directory_path() / "dezodi-profile-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  time_t settled = std::time(nullptr) - 3600;
  for (const char* name : {"a", "b", "c"}) {
    std::string path = dir + "/" + name + ".ini";
    std::ofstream(path) << "[S]\nk=" << name << "\n";
    timespec times[2] = {{settled, 0}, {settled, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  PosixProfileReader reader(2, size_t{1} << 20);
  auto read = [&](const char* name) {
    ZELCHAR buffer[8];
    uint32_t n = reader.ReadProfileText(FromUtf8("S"), FromUtf8("k"), FromUtf8("-"), buffer, 8,
                                        FromUtf8(dir + "/" + name + ".ini"));
    EXPECT_EQ(ToUtf8(ZELString(buffer, n)), name);
    return reader.parse_count();
  };
  EXPECT_EQ(read("a"), 1u);
  EXPECT_EQ(read("b"), 2u);
  EXPECT_EQ(read("a"), 2u);  // kept; now the most recent
  EXPECT_EQ(read("c"), 3u);  // b goes
  EXPECT_EQ(read("a"), 3u);
  EXPECT_EQ(read("b"), 4u);

  PosixProfileReader tiny(16, 16);  // no parsed file fits
  ZELCHAR buffer[8];
  for (int i = 0; i < 2; ++i)
    tiny.ReadProfileText(FromUtf8("S"), FromUtf8("k"), FromUtf8("-"), buffer, 8,
                         FromUtf8(dir + "/a.ini"));
  EXPECT_EQ(tiny.parse_count(), 2u);
  fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Line reading.

class PosixTextFileTest : public PosixFileTest {
 protected:
  bool Lines(const std::string& path, std::vector<std::string>* lines) {
    return PosixTextFileReader().ReadLines(
        FromUtf8(path), [&](const std::string& line) { lines->push_back(line); });
  }
};

TEST_F(PosixTextFileTest, SplitsAtLineFeedsAndDropsTheCarriageReturnBeforeThem) {
  using LineList = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    LineList expected;
  };
  const Case cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CRLF", "a\r\nb\r\n", {"a", "b"}},
      {"no final line end", "a\r\nb", {"a", "b"}},
      {"blank lines kept", "a\n\n\r\nb\n", {"a", "", "", "b"}},
      {"CR elsewhere kept", "a\rb\r\r\nc\r", {"a\rb\r", "c\r"}},
      {"NUL kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"empty file", "", {}},
      {"CRLF across the read chunk",
       std::string(65535, 'x') + "\r\ny",
       {std::string(65535, 'x'), "y"}},
  };
  for (const Case& c : cases) {
    Write("t.txt", c.bytes);
    LineList lines;
    EXPECT_TRUE(Lines(PathOf("t.txt"), &lines)) << c.name;
    EXPECT_EQ(lines, c.expected) << c.name;
  }
}

TEST_F(PosixTextFileTest, ReadsAMegabyteLine) {
  std::string big(1 << 20, 'z');
  Write("big.txt", "[Function1]\r\n" + big + "\r\nend");
  std::vector<std::string> lines;
  ASSERT_TRUE(Lines(PathOf("big.txt"), &lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], big);
  EXPECT_EQ(lines[2], "end");
}

TEST_F(PosixTextFileTest, FailsWhenThePathIsNoReadableFile) {
  ASSERT_TRUE(fs::create_directory(PathOf("dir")));
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
  std::vector<std::string> lines;
  EXPECT_FALSE(Lines(PathOf("missing.txt"), &lines));
  EXPECT_FALSE(Lines(PathOf("dir"), &lines));
  EXPECT_FALSE(Lines(PathOf("fifo"), &lines));
  EXPECT_TRUE(lines.empty());

  Write("dir/x.txt", "one\n");
  EXPECT_TRUE(Lines(dir_ + "\\\\dir\\x.txt", &lines));
  EXPECT_EQ(lines, std::vector<std::string>{"one"});
}

// The whole text, with and without a profile reader to share it with.
class PosixWholeTextTest : public PosixFileTest {
 protected:
  // The text handed over, or "<failed>".
  static std::string Text(PosixTextFileReader& reader, const std::string& path) {
    std::string text = "<failed>";
    int calls = 0;
    const bool read = reader.ReadText(FromUtf8(path), [&](std::string_view whole) {
      text.assign(whole);
      ++calls;
    });
    EXPECT_EQ(calls, read ? 1 : 0);
    return text;
  }
};

TEST_F(PosixWholeTextTest, HandsOverTheBytesAsTheyAre) {
  PosixProfileReader profile;
  PosixTextFileReader alone;
  PosixTextFileReader shared(&profile);
  const std::string cases[] = {
      "[Function1]\r\nEnable=1\r\n",                 // ASCII: the profile reader's text
      "a\rb\r\r\nc\r",                               // carriage returns stay
      "\xEF\xBB\xBF[Function1]\nName=Gr\xC3\xBC\n",  // not ASCII: read here
      "\xFF\xFE[\0F\0",                              // UTF-16: the bytes, not the text
      std::string("a\0b\n", 4),
      "",
      std::string(200000, 'x') + "\n[Function2]",  // longer than one read
  };
  for (const std::string& bytes : cases) {
    Write("t.ini", bytes);
    EXPECT_EQ(Text(alone, PathOf("t.ini")), bytes);
    EXPECT_EQ(Text(shared, PathOf("t.ini")), bytes);
  }
}

TEST_F(PosixWholeTextTest, FailsWhereReadingLinesFails) {
  PosixProfileReader profile;
  ASSERT_TRUE(fs::create_directory(PathOf("dir")));
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
  for (PosixTextFileReader reader : {PosixTextFileReader(), PosixTextFileReader(&profile)}) {
    // A missing file reads as an empty profile, but has no lines.
    EXPECT_EQ(Text(reader, PathOf("missing.ini")), "<failed>");
    EXPECT_EQ(Text(reader, PathOf("dir")), "<failed>");
    EXPECT_EQ(Text(reader, PathOf("fifo")), "<failed>");
  }
}

// Listed, then read by key in the same call: one read and parse of the
// file, and the keyed reads see the version that was listed.
TEST_F(PosixWholeTextTest, ACallListsAndReadsOneVersionOfTheFile) {
  Write("data.ini", "[Function1]\r\nEnable=1\r\n");
  SetModified("data.ini", std::time(nullptr) - 3600, 0);
  PosixProfileReader profile;
  PosixTextFileReader text_files(&profile);
  const ZELString file = FromUtf8(PathOf("data.ini"));
  profile.BeginCallScope();
  EXPECT_EQ(Text(text_files, PathOf("data.ini")), "[Function1]\r\nEnable=1\r\n");
  Overwrite("data.ini", "[Function1]\r\nEnable=7\r\n");
  EXPECT_EQ(profile.ReadProfileInt(FromUtf8("Function1"), FromUtf8("Enable"), 0, file), 1u);
  profile.EndCallScope();
  EXPECT_EQ(profile.parse_count(), 1u);
  // The next call sees the change.
  EXPECT_EQ(profile.ReadProfileInt(FromUtf8("Function1"), FromUtf8("Enable"), 0, file), 7u);
}

}  // namespace
}  // namespace dezodi::platform
