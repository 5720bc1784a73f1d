/*
 * Exercises the registry helpers on a Scratch key below the test program root. Values are read
 * back raw to pin the stored type and bytes. It also checks that reads never create keys, that
 * mis-sized values read their leading bytes, that strings are cut into small buffers, and that a
 * key tree is deleted recursively.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/registry.h"
#include "tests/support/RegistryRoot.h"

using testsupport::CleanRegistryTest;
using testsupport::KeyExists;
using testsupport::ReadRawValue;

namespace {

// Scratch is absent at the start of each test. The tests of reads and deletes on a missing key
// depend on that.
const std::string Scratch = std::string(testsupport::ProgramRoot) + "\\Scratch";
const HKEY LM = HKEY_LOCAL_MACHINE;

class RegistryTest : public CleanRegistryTest {};

TEST_F(RegistryTest, ValuesUseTheStoreEncodings) {
  ASSERT_TRUE(RegWriteBool(LM, Scratch.c_str(), "b", true, true));
  ASSERT_TRUE(RegWriteInt(LM, Scratch.c_str(), "i", true, -2));
  const float f = 1.5f;
  ASSERT_TRUE(RegWriteBinary(LM, Scratch.c_str(), "f", true, &f, sizeof f));
  ASSERT_TRUE(RegWriteString(LM, Scratch.c_str(), "s", true, "abc"));

  struct Case {
    const char *name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"b", REG_NONE, std::string("\x01", 1)},
      {"i", REG_NONE, std::string("\xfe\xff\xff\xff", 4)},
      {"f", REG_NONE, std::string("\x00\x00\xc0\x3f", 4)},
      {"s", REG_SZ, std::string("abc\0", 4)},
  };
  for (const auto &c : cases) {
    auto raw = ReadRawValue(LM, Scratch, c.name);
    ASSERT_TRUE(raw) << c.name;
    EXPECT_EQ(raw->type, c.type) << c.name;
    EXPECT_EQ(raw->bytes, c.bytes) << c.name;
  }
  bool b = false;
  int i = 0;
  EXPECT_TRUE(RegReadBool(LM, Scratch.c_str(), "b", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(RegReadInt(LM, Scratch.c_str(), "i", i));
  EXPECT_EQ(i, -2);
  EXPECT_EQ(RegValueSize(LM, Scratch.c_str(), "s"), 4u);
}

// A key created through RegOpenKeyCreate carries a fixed class string, read back with
// RegQueryInfoKeyA.
TEST_F(RegistryTest, CreatedKeysCarryTheClassString) {
  HKEY key;
  ASSERT_TRUE(RegOpenKeyCreate(LM, Scratch.c_str(), true, key));
  char cls[64] = {};
  DWORD clsLen = sizeof cls;
  ASSERT_EQ(RegQueryInfoKeyA(key, cls, &clsLen, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_STREQ(cls, "Tallowmere Registry");
}

// The handle starts non-null on purpose, so the test shows that a failed open sets it to nullptr.
TEST_F(RegistryTest, OpenWithoutCreateFailsOnMissingKeyAndClearsTheHandle) {
  HKEY key = reinterpret_cast<HKEY>(0x1234);
  EXPECT_FALSE(RegOpenKeyCreate(LM, Scratch.c_str(), false, key));
  EXPECT_EQ(key, nullptr);
}

// Each read returns its default, size 0 or nullptr, and Scratch still does not exist afterwards.
TEST_F(RegistryTest, ReadsNeverCreateKeysAndGiveDefaults) {
  EXPECT_EQ(RegReadIntDef(LM, Scratch.c_str(), "i", 77), 77);
  EXPECT_TRUE(RegReadBoolDef(LM, Scratch.c_str(), "b", true));
  EXPECT_EQ(RegReadStringDef(LM, Scratch.c_str(), "s", "dflt"), "dflt");
  EXPECT_EQ(RegValueSize(LM, Scratch.c_str(), "s"), 0u);
  EXPECT_EQ(RegReadStringAlloc(LM, Scratch.c_str(), "s"), nullptr);
  EXPECT_FALSE(KeyExists(LM, Scratch));
}

TEST_F(RegistryTest, ValuesOfTheWrongSizeReadTheirLeadingBytes) {
  const unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(RegWriteBinary(LM, Scratch.c_str(), "eight", true, eight, sizeof eight));
  int i = 0;
  EXPECT_TRUE(RegReadInt(LM, Scratch.c_str(), "eight", i));  // the ERROR_MORE_DATA path
  // The int takes the first four of the eight bytes, 01 02 03 04, read little-endian as
  // 0x04030201.
  EXPECT_EQ(i, 0x04030201);

  ASSERT_TRUE(RegWriteInt(LM, Scratch.c_str(), "int256", true, 256));
  // 256 is stored as 00 01 00 00. The bool reads only the first byte, 0, so it gives false even
  // though the default is true.
  EXPECT_FALSE(RegReadBoolDef(LM, Scratch.c_str(), "int256", true));  // first byte only: 0

  ASSERT_TRUE(RegWriteBool(LM, Scratch.c_str(), "one", true, true));
  // The one-byte bool value 1 read as an int gives 1.
  EXPECT_EQ(RegReadIntDef(LM, Scratch.c_str(), "one", 99), 1);
}

// A null buffer, a zero size and a missing value each make the read fail.
TEST_F(RegistryTest, ReadBufferRefusesMissingBufferOrZeroSize) {
  ASSERT_TRUE(RegWriteInt(LM, Scratch.c_str(), "i", true, 5));
  int i = 0;
  EXPECT_FALSE(RegReadBuffer(LM, Scratch.c_str(), "i", 4, nullptr));
  EXPECT_FALSE(RegReadBuffer(LM, Scratch.c_str(), "i", 0, &i));
  EXPECT_FALSE(RegReadBuffer(LM, Scratch.c_str(), "missing", 4, &i));
}

TEST_F(RegistryTest, StringIntoSmallerBufferKeepsItsFirstBytesAndEndsInZero) {
  ASSERT_TRUE(RegWriteString(LM, Scratch.c_str(), "s", true, "Hello, world"));
  char buffer[6];
  memset(buffer, 'x', sizeof buffer);
  // The string read keeps 5 characters and writes the zero into the sixth byte.
  ASSERT_TRUE(RegReadStringBuffer(LM, Scratch.c_str(), "s", sizeof buffer, buffer));
  EXPECT_STREQ(buffer, "Hello");

  char raw[6];
  // The raw read copies 6 bytes with no terminator.
  ASSERT_TRUE(RegReadBuffer(LM, Scratch.c_str(), "s", sizeof raw, raw));
  EXPECT_EQ(std::string(raw, 6), "Hello,");
}

TEST_F(RegistryTest, StringReads) {
  ASSERT_TRUE(RegWriteString(LM, Scratch.c_str(), "empty", true, ""));
  std::string text = "unchanged";
  // An existing empty string reads successfully and replaces the old contents. A missing value
  // returns false.
  EXPECT_TRUE(RegReadString(LM, Scratch.c_str(), "empty", text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(RegReadString(LM, Scratch.c_str(), "missing", text));

  // A REG_SZ without its terminating zero loses its last byte to the forced terminator.
  ASSERT_TRUE(RegWriteBinary(LM, Scratch.c_str(), "raw", true, "abc", 3));
  // The caller owns the returned buffer. It is released here with delete[] through
  // unique_ptr<char[]>.
  std::unique_ptr<char[]> alloc(RegReadStringAlloc(LM, Scratch.c_str(), "raw"));
  ASSERT_TRUE(alloc);
  EXPECT_STREQ(alloc.get(), "ab");
}

// Subkeys at several depths, plus a value on Scratch itself, are all removed, and the program root
// above stays in place.
TEST_F(RegistryTest, DeleteKeyTreeRemovesNestedKeysDepthFirst) {
  for (const char *sub : {"\\a\\b\\c", "\\a\\b2", "\\a\\b\\c2\\d", "\\z"}) {
    ASSERT_TRUE(RegWriteInt(LM, (Scratch + sub).c_str(), "v", true, 1));
  }
  ASSERT_TRUE(RegWriteInt(LM, Scratch.c_str(), "top", true, 1));
  EXPECT_TRUE(RegDeleteKeyTree(LM, Scratch.c_str()));
  EXPECT_FALSE(KeyExists(LM, Scratch));
  EXPECT_TRUE(KeyExists(LM, testsupport::ProgramRoot));
}

// Both a missing key and a null path make the delete fail.
TEST_F(RegistryTest, DeleteKeyTreeOnMissingKeyOrNoPathFails) {
  EXPECT_FALSE(RegDeleteKeyTree(LM, Scratch.c_str()));
  EXPECT_FALSE(RegDeleteKeyTree(LM, nullptr));
}

}  // namespace
