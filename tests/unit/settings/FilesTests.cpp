/*
 * Checks the file helpers inside a fresh temporary directory for each test, removed again
 * afterwards. It covers existence checks for files and directories, opening, block writes and
 * reads, emptying a file through CanOpenFile, and cutting a path at its last backslash.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/files.h"
#include "tests/support/TestPaths.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir("files");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { testsupport::RemoveTree(dir_); }
  std::string Path(const char *name) const { return dir_ + "\\" + name; }
  std::string dir_;
};

TEST_F(FilesTest, ExistenceOfFilesAndDirectories) {
  const std::string file = Path("a.txt");
  EXPECT_FALSE(FileExists(file.c_str()));
  ASSERT_TRUE(CanOpenFile(file.c_str(), false));  // creates a missing file
  EXPECT_TRUE(FileExists(file.c_str()));
  EXPECT_FALSE(DirectoryExists(file.c_str()));
  EXPECT_TRUE(DirectoryExists(dir_.c_str()));
  // FileExists also answers true for a directory.
  EXPECT_TRUE(FileExists(dir_.c_str()));
  // A null path gives false.
  EXPECT_FALSE(FileExists(nullptr));
}

TEST_F(FilesTest, BlocksRoundTripAndTruncateEmptiesTheFile) {
  const std::string file = Path("b.bin");
  // Opening with false creates the file for writing. Opening with true fails on a missing file, as
  // the last test shows.
  HANDLE h = OpenFile(file.c_str(), false);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteBlock(h, "0123456789", 10));
  CloseHandle(h);

  h = OpenFile(file.c_str(), true);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buffer[11] = {};
  EXPECT_TRUE(ReadBlock(h, buffer, 10));
  EXPECT_STREQ(buffer, "0123456789");
  // A short read still succeeds: the count is not compared.
  EXPECT_TRUE(ReadBlock(h, buffer, 10));
  CloseHandle(h);

  // With false, CanOpenFile keeps the 10 bytes. With true, it empties the file to 0 bytes.
  ASSERT_TRUE(CanOpenFile(file.c_str(), false));
  h = OpenFile(file.c_str(), true);
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);
  CloseHandle(h);
  ASSERT_TRUE(CanOpenFile(file.c_str(), true));
  h = OpenFile(file.c_str(), true);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  CloseHandle(h);
}

TEST_F(FilesTest, ReadOnlyOpenOfMissingFileFails) {
  EXPECT_EQ(OpenFile(Path("missing").c_str(), true), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FileExists(Path("missing").c_str()));
}

// The function writes a zero over the last backslash and returns the buffer. "C:\" becomes "C:"
// and a leading backslash leaves "". With no backslash it returns nullptr and leaves the buffer
// unchanged, and nullptr in gives nullptr out.
TEST(CutAtLastBackslash, Cases) {
  struct Case {
    const char *in;
    const char *out;  // nullptr: no backslash
  } cases[] = {
      {"C:\\Program Files\\Quillory\\Quillory.exe", "C:\\Program Files\\Quillory"},
      {"C:\\", "C:"},
      {"\\name", ""},
      {"name", nullptr},
      {"", nullptr},
  };
  for (const auto &c : cases) {
    char buffer[128];
    strcpy(buffer, c.in);
    char *result = CutAtLastBackslash(buffer);
    if (c.out) {
      ASSERT_EQ(result, buffer) << c.in;
      EXPECT_STREQ(result, c.out);
    } else {
      EXPECT_EQ(result, nullptr) << c.in;
      EXPECT_STREQ(buffer, c.in);
    }
  }
  EXPECT_EQ(CutAtLastBackslash(nullptr), nullptr);
}

}  // namespace
