// Hostile data files read by the real POSIX file readers through the
// exports: huge files, huge lines, binary garbage, NUL bytes, UTF-16 text
// of odd length. Each has its answer; none may crash. The inputs are made
// here, at test time.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "dezodi/dezodi.h"
#include "frame/library_state_test_helper.h"
#include "platform/text.h"
#include "reliability/hive_test_util.h"

namespace dezodi::reliability {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string Utf16(const std::string& ascii, bool big_endian) {
  std::string out;
  for (char c : ascii) {
    out.push_back(big_endian ? '\0' : c);
    out.push_back(big_endian ? c : '\0');
  }
  return out;
}

std::string Garbage(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

ZELString Name(uint32_t id) {
  ZELCHAR buffer[256] = {};
  if (ZEL_func_GetFunctionName(id, buffer, 256) != 1) return Widen("<none>");
  return ZELString(buffer);
}

class HostileFilesPosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "lib" / "data");
    fs::create_directories(dir_.path() / "lib" / "en-US");
    fs::create_directories(dir_.path() / "registry");
  }
  void TearDown() override { LibraryStateTestHelper::Reload(); }

  // Writes the two files and loads the library afresh over them.
  void Load(const std::string& data, const std::string& strings) {
    WriteFile(DataPath(), data);
    WriteFile(dir_.path() / "lib" / "en-US" / "ZELStrings.ini", strings);
    Reload();
  }
  void Reload() {
    LibraryStateTestHelper::Reload(std::make_unique<HiveTestPlatform>(dir_.path() / "lib"));
    InitDEZODI();
  }
  fs::path DataPath() const { return dir_.path() / "lib" / "data" / "data.ini"; }

  ZELValueArray Ids() {
    ZELValueArray ids = {12345};
    EXPECT_EQ(1, ZEL_func_GetFunctionIDs(ids));
    return ids;
  }

  ScratchDir dir_{"hostile-files"};
  ScopedEnv registry_dir_{"DEZODI_REGISTRY_DIR", (dir_.path() / "registry").c_str()};
};

// A file this large is parsed again at every keyed read (it is larger than
// what the reader keeps), so the function here is one that needs few reads.
TEST_F(HostileFilesPosixTest, FiftyMegabytesBeforeTheSectionsAreReadThrough) {
  std::string data = "[Padding]\r\n";
  const std::string line = "Key=a value line that only takes room in the file ...........\r\n";
  while (data.size() < 50u * 1024 * 1024) data += line;
  data += "[Function7]\r\nEnable=1\r\nType=1\r\nGroup=2\r\nFlag=1\r\n";
  Load(data, kStrings);
  EXPECT_EQ(ZELValueArray{7}, Ids());
  EXPECT_EQ(1, ZEL_func_GetFunctionCount());
  EXPECT_EQ(Widen("Lid"), Name(7));
  uint32_t group = 0;
  EXPECT_EQ(1, ZEL_func_GetFunctionGroup(7, &group));
  EXPECT_EQ(2u, group);
}

TEST_F(HostileFilesPosixTest, MegabyteLinesAreCutOrIgnoredAsTheReadersSay) {
  const std::string megabyte(1024 * 1024, 'x');
  const std::string zeros(1024 * 1024, '0');
  const std::string digits(1024 * 1024, '9');
  // A filler line, a header with a number of a million digits, a type whose
  // number starts after a million zeros, and a last line without a break.
  const std::string data =
      "Filler=" + megabyte + "\r\n" + "[Function3" + digits + "]\r\nEnable=1\r\n" + kData +
      "[Function5]\r\nEnable=1\r\nType=" + zeros + "2\r\n" + "[Tail]\r\nLast=" + megabyte;
  const std::string strings =
      std::string("[Function]\r\nFunctionName3=") + megabyte + "\r\nFunctionName7=Lid\r\n";
  Load(data, strings);

  // The huge header saturates to 2147483647, whose section does not exist.
  EXPECT_EQ((ZELValueArray{3, 7, 5}), Ids());
  // Only 29 characters of an integer are read: all zeros, type 0, no kind.
  EXPECT_EQ(2, ZEL_func_GetFunctionCount());
  EXPECT_EQ(-1, ZEL_func_GetParameterCount(5));
  // Texts are cut to 255 characters.
  EXPECT_EQ(ZELString(255, u'x'), Name(3));
  EXPECT_EQ(Widen("Lid"), Name(7));
}

TEST_F(HostileFilesPosixTest, BinaryGarbageHoldsNoFunctions) {
  Load(Garbage(1024 * 1024, 7), Garbage(64 * 1024, 8));
  EXPECT_EQ(0, ZEL_func_GetFunctionCount());
  EXPECT_EQ(ZELValueArray{}, Ids());
  EXPECT_EQ(0, ZEL_cmd_GetCommandCount(2));
  EXPECT_EQ(-1, ZEL_func_GetParameterCount(3));
}

TEST_F(HostileFilesPosixTest, SectionsAfterGarbageAreStillFound) {
  Load(Garbage(256 * 1024, 9) + "\r\n" + kData, Garbage(1024, 10) + "\r\n" + kStrings);
  EXPECT_EQ((ZELValueArray{3, 7}), Ids());
  EXPECT_EQ(Widen("Brightness"), Name(3));
  EXPECT_EQ(3, ZEL_cmd_GetCommandCount(2));
}

TEST_F(HostileFilesPosixTest, NulBytesEndNamesAndValuesButNotLines) {
  using namespace std::string_literals;
  const std::string data =
      "[Function3]\r\nEnable=1\0junk\r\nType=2\r\nACCount=2\r\nACOption0=1\0"
      "5\r\nACOption1=20\r\n"
      "[Function7\0tail]\r\nEnable=1\r\nType=1\r\nFlag=1\r\n"s;
  const std::string strings = "[Function]\r\nFunctionName3=Bright\0ness\r\n"s;
  Load(data, strings);
  EXPECT_EQ((ZELValueArray{3, 7}), Ids());
  EXPECT_EQ(2, ZEL_func_GetFunctionCount());
  ZELValueArray options;
  EXPECT_EQ(1, ZEL_func_GetOptions(3, 0, options));
  EXPECT_EQ((ZELValueArray{1, 20}), options);
  EXPECT_EQ(Widen("Bright"), Name(3));
}

TEST_F(HostileFilesPosixTest, Utf16StringsFilesOfOddLengthLoseOnlyTheLastByte) {
  for (bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "UTF-16BE" : "UTF-16LE");
    const std::string bom = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    Load(kData, bom + Utf16(kStrings, big_endian) + "\x41");
    EXPECT_EQ(Widen("Brightness"), Name(3));
    EXPECT_EQ(Widen("Lid"), Name(7));
    ZELStringArray labels;
    EXPECT_EQ(1, ZEL_func_GetLabels(3, 0, labels));
    EXPECT_EQ((ZELStringArray{Widen("Low"), Widen("High")}), labels);
  }
  // Without a byte order mark UTF-16 is not recognised: every name is "---".
  Load(kData, Utf16(kStrings, false) + "\x41");
  EXPECT_EQ(Widen("---"), Name(3));
}

TEST_F(HostileFilesPosixTest, Utf16DefinitionFileListsNoFunctions) {
  // The listing pass reads the definition file as 8-bit lines, where no
  // "[Function" appears.
  Load("\xFF\xFE" + Utf16(kData, false) + "\x41", kStrings);
  EXPECT_EQ(ZELValueArray{}, Ids());
  EXPECT_EQ(0, ZEL_func_GetFunctionCount());
}

TEST_F(HostileFilesPosixTest, DefinitionFileThatCannotBeOpened) {
  fs::create_directories(DataPath());  // a directory where the file should be
  WriteFile(dir_.path() / "lib" / "en-US" / "ZELStrings.ini", kStrings);
  Reload();
  ZELValueArray ids = {1};
  EXPECT_EQ(0, ZEL_func_GetFunctionIDs(ids));
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(0, ZEL_func_GetFunctionCount());
  EXPECT_EQ(0, ZEL_cmd_GetCommandCount(2));
}

}  // namespace
}  // namespace dezodi::reliability
