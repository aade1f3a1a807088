// Line reading of the Win32 backend on real files.
#include "platform/win32/text_file_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"

namespace dezodi::platform {
namespace {

namespace fs = std::filesystem;

// Each test writes exact bytes to a file in a per-process temporary directory, reads it back
// through the reader's line callback and compares the collected lines. SetUp clears whatever an
// earlier process with the same id left there, and TearDown removes the directory again. Write
// reuses one file name, so a later call in a test replaces the earlier content.
class Win32TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dezodi-lines-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error_code, remove_all reports failure without throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  ZELString Write(const std::string& bytes) {
    fs::path file = dir_ / "lines.txt";
    // Binary mode keeps "\n" from becoming "\r\n"; the temporary stream closes at the semicolon,
    // so the bytes are on disk before any read.
    std::ofstream(file, std::ios::binary) << bytes;
    return file.wstring();
  }

  bool Read(const ZELString& path, std::vector<std::string>* lines) {
    lines->clear();
    return reader_.ReadLines(path, [&](const std::string& line) { lines->push_back(line); });
  }

  fs::path dir_;
  Win32TextFileReader reader_;
};

TEST_F(Win32TextFileTest, SplitsAtLineFeedsAndDropsTheCarriageReturnBefore) {
  std::vector<std::string> lines;
  // The zero byte is appended as a char, because a literal converted to std::string would end at
  // it.
  const std::string bytes =
      std::string("[Function1]\r\nEnable=1\n\nlone\rcr\r\n\x80\xff") + '\0' + "x\r\nlast";
  ASSERT_TRUE(Read(Write(bytes), &lines));
  const std::vector<std::string> expected = {
      "[Function1]", "Enable=1", "", "lone\rcr", std::string("\x80\xff\0x", 4), "last"};
  EXPECT_EQ(expected, lines);
}

TEST_F(Win32TextFileTest, EmptyFileAndFinalLineFeedGiveNoExtraLine) {
  std::vector<std::string> lines;
  ASSERT_TRUE(Read(Write(""), &lines));
  EXPECT_TRUE(lines.empty());
  ASSERT_TRUE(Read(Write("a\r\n"), &lines));
  EXPECT_EQ(std::vector<std::string>{"a"}, lines);
  // Only a CR before a LF is part of the line end.
  ASSERT_TRUE(Read(Write("a\r\nb\r"), &lines));
  EXPECT_EQ((std::vector<std::string>{"a", "b\r"}), lines);
}

TEST_F(Win32TextFileTest, ALineLongerThanOneReadComesWhole) {
  const std::string longer(200000, 'x');
  std::vector<std::string> lines;
  ASSERT_TRUE(Read(Write(longer + "\r\nend"), &lines));
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(longer, lines[0]);
  EXPECT_EQ("end", lines[1]);
}

TEST_F(Win32TextFileTest, MissingFileOrDirectoryFails) {
  std::vector<std::string> lines;
  EXPECT_FALSE(Read((dir_ / "missing.txt").wstring(), &lines));
  EXPECT_FALSE(Read(dir_.wstring(), &lines));
  // Read clears the vector first, so this shows that the failed directory read delivered no line.
  EXPECT_TRUE(lines.empty());
}

TEST_F(Win32TextFileTest, DoubledSeparatorsAreAccepted) {
  Write("one");
  std::vector<std::string> lines;
  // The literal holds two backslashes between directory and file name.
  ASSERT_TRUE(Read(dir_.wstring() + L"\\\\lines.txt", &lines));
  EXPECT_EQ(std::vector<std::string>{"one"}, lines);
}

}  // namespace
}  // namespace dezodi::platform
