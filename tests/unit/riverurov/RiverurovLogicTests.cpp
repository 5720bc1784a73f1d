// The byte rules of Riverurov: recognising the owner's answers and bounding the collected text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/QLProtocol.h"
#include "riverurov/RiverurovLogic.h"

using namespace riverurov;

namespace {

TEST(ClipInfoMarker, AnyRecordTheOwnerWritesIsSeen) {
  std::vector<uint8_t> record(ClipInfoRecordSize, 0x77);
  MarkClipInfo(record.data());
  EXPECT_FALSE(ClipInfoWritten(record.data()));
  // Stale text from an earlier answer is gone.
  for (size_t i = 21; i < ClipInfoRecordSize; ++i) {
    if (i == ClipInfoTextLastByte) continue;
    ASSERT_EQ(record[i], 0) << i;
  }

  // An all-zero record (empty clip, no bricks) still counts as written.
  std::vector<uint8_t> written = record;
  std::memset(written.data(), 0, 21);
  written[ClipInfoTextLastByte] = 0;
  EXPECT_TRUE(ClipInfoWritten(written.data()));
  // Even an owner that forgot the last text byte is seen by the header it wrote.
  written = record;
  written[16] = 1;
  EXPECT_TRUE(ClipInfoWritten(written.data()));
}

std::vector<uint8_t> PreviewWith(int32_t width, int32_t height, uint16_t bits, uint32_t size = 40) {
  std::vector<uint8_t> record(PreviewRecordSize, 0);
  TPreviewBitmapHeader h{};
  h.biSize = size;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  std::memcpy(record.data() + 32, &h, sizeof h);
  return record;
}

TEST(PreviewAnswer, OnlyAPictureThatFitsIsHandedOn) {
  struct Case {
    int32_t width, height;
    uint16_t bits;
    uint32_t size;
    size_t bytes;
  } cases[] = {
      {40, 30, 24, 40, 72 + 120 * 30},
      {1, 1, 24, 40, 72 + 4},
      {41, 2, 24, 40, 72 + 124 * 2},              // rows padded to 4 bytes
      {40, -30, 24, 40, 72 + 120 * 30},            // top-down
      {295, 295, 24, 40, 72 + 888 * 295},          // 262000 bytes of rows: fits
      {296, 296, 24, 40, 32},                      // does not fit: facts only
      {0, 30, 24, 40, 32},
      {-5, 30, 24, 40, 32},
      {40, 30, 32, 40, 32},
      {40, 30, 24, 0, 32},                         // zero header: "invalid image"
      {0x7FFFFFFF, 0x7FFFFFFF, 24, 40, 32},        // no overflow on absurd sizes
      {40, static_cast<int32_t>(0x80000000), 24, 40, 32},
  };
  for (const Case &c : cases) {
    auto record = PreviewWith(c.width, c.height, c.bits, c.size);
    EXPECT_EQ(PreviewAnswerBytes(record.data()), c.bytes) << c.width << "x" << c.height;
  }
}

TEST(PreviewAnswer, CopyDropsWhatTheOwnerDidNotWrite) {
  auto record = PreviewWith(2, 2, 24);
  MarkPreview(record.data());
  EXPECT_FALSE(PreviewWritten(record.data()));
  const uint32_t kind = 8;
  std::memcpy(record.data(), &kind, 4);
  EXPECT_TRUE(PreviewWritten(record.data()));
  // Marking clears the header, so an owner that writes facts only leaves a zero header.
  std::vector<uint8_t> out(PreviewRecordSize, 0xEE);
  CopyPreviewAnswer(record.data(), out.data());
  EXPECT_EQ(PreviewAnswerBytes(record.data()), 32u);
  for (size_t i = 12; i < PreviewRecordSize; ++i) {
    if (i >= 16 && i < 32) continue;
    ASSERT_EQ(out[i], 0) << i;
  }

  record = PreviewWith(2, 2, 24);
  std::memset(record.data() + 72 + 16, 0x99, 100);  // beyond the 16 pixel bytes
  CopyPreviewAnswer(record.data(), out.data());
  EXPECT_EQ(out[72 + 15], 0);
  EXPECT_EQ(out[72 + 16], 0);
}

TEST(ChunkMarks, SettleWhetherTheOwnerCopied) {
  for (size_t count : {1u, 8u, 16u, 17u, 4096u}) {
    std::vector<uint8_t> chunk(count, 0);
    MarkChunk(chunk.data(), count, 0x5A);
    EXPECT_TRUE(ChunkStillMarked(chunk.data(), count, 0x5A)) << count;
    EXPECT_FALSE(ChunkStillMarked(chunk.data(), count, 0xA5)) << count;
    chunk[count - 1] = 0;  // the owner's data differs in the last byte
    EXPECT_FALSE(ChunkStillMarked(chunk.data(), count, 0x5A)) << count;
  }
}

std::string Append(const std::string &text, const std::string &add, uint32_t capacity) {
  std::vector<char> buffer(capacity + 1, '#');
  std::memcpy(buffer.data(), text.data(), text.size());
  buffer[text.size()] = '\0';
  const uint32_t n = AppendCollected(buffer.data(), static_cast<uint32_t>(text.size()), add.data(),
                                     add.size(), capacity);
  EXPECT_EQ(buffer[n], '\0');
  return std::string(buffer.data(), n);
}

TEST(CollectedTextBound, OldestTextGivesWay) {
  struct Case {
    std::string text, add;
    std::string want;
  } cases[] = {
      {"", "abc", "abc"},
      {"abc", "de", "abcde"},
      {"abcde", "", "abcde"},
      {"abcde", "fg", "cdefg"},
      {"abcde", "vwxyz", "vwxyz"},
      {"abc", "0123456789", "56789"},
      {"", "0123456789", "56789"},
  };
  for (const Case &c : cases) EXPECT_EQ(Append(c.text, c.add, 5), c.want) << c.text << "+" << c.add;
}

TEST(CollectedTextBound, DoubleByteCharactersGiveWayWhole) {
  // '^' stands for the lead byte of a two-byte character.
  auto lead = [](unsigned char c) { return c == '^'; };
  struct Case {
    std::string text, add;
    std::string want;
  } cases[] = {
      {"^xab", "c", "^xabc"},
      {"^xab", "cd", "abcd"},     // dropping one byte would split the character: drop both
      {"a^xb", "cd", "^xbcd"},
      {"ab", "^w^x^y", "^x^y"},    // the new text alone is too long: cut at a boundary
      {"", "^x^y^z", "^y^z"},
  };
  for (const Case &c : cases) {
    std::vector<char> buffer(6, '#');
    std::memcpy(buffer.data(), c.text.data(), c.text.size());
    buffer[c.text.size()] = '\0';
    const uint32_t n = AppendCollected(buffer.data(), static_cast<uint32_t>(c.text.size()),
                                       c.add.data(), c.add.size(), 5, lead);
    EXPECT_EQ(std::string(buffer.data(), n), c.want) << c.text << "+" << c.add;
    EXPECT_EQ(buffer[n], '\0');
  }
}

// The brick buffer's size as a hostile process may have scribbled it in the mapping's header.
TEST(BrickRequest, ClaimedSizeIsClampedToTheBufferAndToAFloor) {
  constexpr uint32_t big = 8u << 20;
  const struct {
    uint32_t claimed, capacity, want;
  } cases[] = {
      {big, big, big},           {1u << 20, big, 1u << 20}, {0, big, 65536},
      {1, big, 65536},           {0xFFFFFFFF, big, big},    {big + 1, big, big},
      {0xFFFFFFFF, 4096, 4096},  // a library built with a small buffer never asks for more
  };
  for (const auto &c : cases)
    EXPECT_EQ(BrickRequestSize(c.claimed, c.capacity), c.want) << c.claimed << " of " << c.capacity;
}

// What a hostile mapping holds: a length beyond the capacity, and an empty addition (null).
TEST(CollectedTextBound, ScribbledLengthAndEmptyAdditionStayInside) {
  std::vector<char> text(9, 'x');
  EXPECT_EQ(AppendCollected(text.data(), 0xFFFFFFFF, "ab", 2, 8), 8u);
  EXPECT_EQ(std::string(text.data(), 8), "xxxxxxab");
  EXPECT_EQ(text[8], '\0');
  EXPECT_EQ(AppendCollected(text.data(), 3, nullptr, 0, 8), 3u);
  EXPECT_EQ(text[3], '\0');
}

}  // namespace
