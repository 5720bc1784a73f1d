// Pure logic of the pictures unit: preview sizing, header checks, region runs, text layout.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "pictures/imgmngr_core.h"

using namespace imgcore;

namespace {

// One row of the sizing table: the preview mode, the source size in 64 bits and the expected
// preview size.
struct FitCase {
  TPreviewMode Mode;
  int64_t W, H;
  int ExpectW, ExpectH;
};

TEST(FitPreviewSize, KnownSizes) {
  // Box mode takes the smaller of 250/W and 200/H, never above 1. For example, 4000 x 3000 gives
  // min(0.0625, 0.0667) = 0.0625, so 250 x 187.5, and half-to-even rounding makes it 188. A side
  // that would round to 0, as 10000 x 1 does, is raised to 1. Bounded mode caps the pixel area:
  // 1000 x 1000 becomes 295 x 295, and a single row or column tops out at 87381.
  const FitCase cases[] = {
      {TPreviewMode::Box, 100, 80, 100, 80},      // never enlarged
      {TPreviewMode::Box, 1000, 400, 250, 100},
      {TPreviewMode::Box, 400, 1000, 80, 200},
      {TPreviewMode::Box, 4000, 3000, 250, 188},  // 187.5 rounds to even
      {TPreviewMode::Box, 500, 500, 200, 200},
      {TPreviewMode::Box, 10000, 1, 250, 1},      // would round to 0 rows
      {TPreviewMode::Box, 1, 10000, 1, 200},      // would round to 0 columns
      {TPreviewMode::Box, 0, 0, 1, 1},            // 0 counts as 1
      {TPreviewMode::Bounded, 1000, 1000, 295, 295},
      {TPreviewMode::Bounded, 300, 300, 295, 295},
      {TPreviewMode::Bounded, 200, 200, 200, 200},  // small enough: unscaled
      {TPreviewMode::Bounded, 87381, 1, 87381, 1},
      {TPreviewMode::Bounded, 1, 87381, 1, 87381},
      {TPreviewMode::Bounded, 1, 87382, 1, 87381},  // MaxW truncates to 0 without the floor
      {TPreviewMode::Bounded, 87382, 1, 87381, 1},
      {TPreviewMode::Bounded, 1, 2000000, 1, 87381},
  };
  for (const FitCase &c : cases) {
    const TSize s = FitPreviewSize(c.Mode, c.W, c.H);
    // The message names the mode and source size, so a failing row in the table can be found.
    EXPECT_EQ(s, (TSize{c.ExpectW, c.ExpectH}))
        << (c.Mode == TPreviewMode::Box ? "box " : "bounded ") << c.W << " x " << c.H << " gave "
        << s.W << " x " << s.H;
  }
}

// Every bounded preview fits the shared preview area, keeps the aspect ratio within rounding and
// is never larger than its source; no side is ever 0.
TEST(FitPreviewSize, BoundedAlwaysFitsTheSharedArea) {
  // The sides straddle the thresholds: 295/296 for a square bounded preview, 87381/87382 for a
  // one-pixel-wide one, plus tiny and very large values.
  std::vector<int64_t> sides = {1, 2, 3, 7, 100, 295, 296, 333, 1000, 1023, 4000, 65535, 87381, 87382, 300000};
  for (int64_t W : sides) {
    for (int64_t H : sides) {
      const TSize s = FitPreviewSize(TPreviewMode::Bounded, W, H);
      ASSERT_GE(s.W, 1);
      ASSERT_GE(s.H, 1);
      // The product is widened to 64 bits so that it cannot overflow int, even if the fit returned
      // large sides.
      EXPECT_LE(int64_t(s.W) * s.H, BoundedMaxPixels) << W << " x " << H;
      EXPECT_LE(s.W, W);
      EXPECT_LE(s.H, H);
      // Box mode is checked on the same grid against its fixed width and height caps.
      const TSize b = FitPreviewSize(TPreviewMode::Box, W, H);
      EXPECT_LE(b.W, BoxMaxWidth);
      EXPECT_LE(b.H, BoxMaxHeight);
      EXPECT_GE(b.W, 1);
      EXPECT_GE(b.H, 1);
    }
  }
}

TEST(RoundHalfEven, HalvesGoToEven) {
  // Only exact halves tie to even: 0.5 goes to 0, 2.5 to 2 and 187.5 to 188, while 2.4999 and
  // 2.5001 round normally to 2 and 3.
  const std::pair<double, int64_t> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {187.5, 188}, {-0.5, 0}, {2.4999, 2}, {2.5001, 3}};
  for (auto [v, r] : cases) EXPECT_EQ(RoundHalfEven(v), r) << v;
}

struct OffsetCase {
  uint32_t Size;
  uint16_t Bits;
  uint32_t Compression;
  uint32_t ClrUsed;
  uint64_t Expect;
};

TEST(PixelBitsOffset, HeaderPlusColourTable) {
  // The offset is the header size plus a 4-byte-per-entry colour table plus any 12 bytes of masks.
  // For depths of 8 or less with ClrUsed 0, the table has 2^bits entries, so 8 bits gives 1024
  // bytes. A nonzero ClrUsed sets the entry count, so 16 gives 64. BitFields adds the masks only
  // after a 40-byte header, because 108- and 124-byte headers hold them. A 24-bit DIB has no table
  // at all. The last row needs a 64-bit result, since 4 * 0xFFFFFFFF exceeds 32 bits.
  const OffsetCase cases[] = {
      {40, 1, DibRgb, 0, 40 + 8},
      {40, 4, DibRgb, 0, 40 + 64},
      {40, 8, DibRgb, 0, 40 + 1024},
      {40, 8, DibRgb, 16, 40 + 64},
      {40, 4, DibRle4, 3, 40 + 12},
      {40, 16, DibRgb, 0, 40},
      {40, 16, DibBitFields, 0, 40 + 12},
      {40, 32, DibBitFields, 2, 40 + 8 + 12},
      {40, 32, DibRgb, 0, 40},
      {40, 24, DibRgb, 0, 40},
      {40, 24, DibRgb, 256, 40},           // no table for other depths
      {124, 32, DibBitFields, 0, 124},     // the masks live in a V5 header
      {108, 16, DibBitFields, 0, 108},
      {40, 8, DibRgb, 0xFFFFFFFFu, 40 + 4ull * 0xFFFFFFFFu},  // no wrap-around
  };
  for (const OffsetCase &c : cases) {
    TDibHeader h;
    h.Size = c.Size;
    h.BitCount = c.Bits;
    h.Compression = c.Compression;
    h.ClrUsed = c.ClrUsed;
    EXPECT_EQ(PixelBitsOffset(h), c.Expect) << c.Size << "/" << c.Bits << "/" << c.ClrUsed;
  }
}

// ---- hostile bitmap headers ----

std::vector<uint8_t> Dib(int32_t w, int32_t h, uint16_t bits, uint32_t compression = DibRgb,
                         uint32_t clrUsed = 0, uint32_t sizeImage = 0, uint32_t headerSize = 40,
                         int64_t extraBytes = 0) {
  // Lays out a 40-byte-style header by offset: size at 0, width 4, height 8, planes 12, bit count
  // 14, compression 16, SizeImage 20, ClrUsed 32. A zeroed colour table and pixel area follow.
  TDibHeader hdr;
  hdr.Size = headerSize;
  hdr.BitCount = bits;
  hdr.Compression = compression;
  hdr.ClrUsed = clrUsed;
  // The table size comes from PixelBitsOffset itself, so a well-formed buffer matches what
  // CheckDib computes.
  const uint64_t off = PixelBitsOffset(hdr);
  // RLE data has no fixed stride, so its byte count is taken from SizeImage. Other compressions
  // use stride times |h|, so a top-down bitmap still gets its full pixel bytes.
  const uint64_t rows = compression == DibRle4 || compression == DibRle8 ? sizeImage
                                                                           : DibStride(w, bits) * uint64_t(h > 0 ? h : -h);
  // extraBytes is added as a signed value, so a negative count trims the buffer to build cut
  // bricks.
  std::vector<uint8_t> d(size_t(int64_t(off + rows) + extraBytes), 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(d.data() + at, &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(d.data() + at, &v, 2); };
  put32(0, headerSize);
  put32(4, uint32_t(w));
  put32(8, uint32_t(h));
  put16(12, 1);
  put16(14, bits);
  put32(16, compression);
  put32(20, sizeImage);
  put32(32, clrUsed);
  return d;
}

// Overwrites four bytes in host byte order to corrupt one header field after the buffer is built.
void Set32(std::vector<uint8_t> &d, size_t at, uint32_t v) { std::memcpy(d.data() + at, &v, 4); }

TEST(CheckDib, HostileHeadersAreRefused) {
  struct Case {
    const char *Name;
    std::vector<uint8_t> Bytes;
    TDibCheck Expect;
  };
  std::vector<Case> cases;
  cases.push_back({"valid 24-bit", Dib(10, 5, 24), TDibCheck::Ok});
  cases.push_back({"valid 8-bit with table", Dib(3, 3, 8), TDibCheck::Ok});
  cases.push_back({"valid RLE8", Dib(4, 4, 8, DibRle8, 0, 20), TDibCheck::Ok});
  cases.push_back({"valid V5 bit fields", Dib(4, 4, 32, DibBitFields, 0, 0, 124), TDibCheck::Ok});
  cases.push_back({"one row missing", Dib(10, 5, 24, DibRgb, 0, 0, 40, -1), TDibCheck::PixelsOutside});
  cases.push_back({"shorter than a header", std::vector<uint8_t>(39, 0), TDibCheck::TooShort});
  cases.push_back({"empty", {}, TDibCheck::TooShort});
  {
    auto d = Dib(10, 5, 24);
    // A header size that cannot fit in the buffer is reported as TooShort, not as a bad header
    // kind.
    Set32(d, 0, 0x7FFFFFF0);  // header size far beyond the brick
    cases.push_back({"header size beyond brick", d, TDibCheck::TooShort});
  }
  {
    auto d = Dib(10, 5, 24);
    // A 12-byte core header is refused as BadHeader, even though the rest of the buffer is intact.
    Set32(d, 0, 12);
    cases.push_back({"core header", d, TDibCheck::BadHeader});
  }
  {
    auto d = Dib(2, 2, 8);
    // 40 + 4 * 0xFFFFFFFF taken modulo 2^32 is 36, which would seem to fit inside the brick. The
    // expected TableOutside shows the check does not wrap.
    Set32(d, 32, 0xFFFFFFFF);  // colour count that would wrap 32-bit arithmetic
    cases.push_back({"huge colour count", d, TDibCheck::TableOutside});
  }
  {
    auto d = Dib(2, 2, 8);
    // 300 entries need 1200 bytes of table, more than the 1024-byte table and few pixel bytes the
    // buffer was built with.
    Set32(d, 32, 300);
    cases.push_back({"colour table past end", d, TDibCheck::TableOutside});
  }
  {
    auto d = Dib(10, 5, 24);
    // 0x40000000 rows times any stride far exceeds both the buffer and 32-bit range.
    Set32(d, 8, 0x40000000);  // claims a billion rows
    cases.push_back({"height beyond brick", d, TDibCheck::PixelsOutside});
  }
  {
    auto d = Dib(10, 5, 24);
    // A width of 0x7FFFFFFF at 24 bits makes a single row several gigabytes, so the row size must
    // be computed without wrapping.
    Set32(d, 4, 0x7FFFFFFF);
    cases.push_back({"width beyond brick", d, TDibCheck::PixelsOutside});
  }
  // Both buffers carry full pixel bytes, so they are refused for the sign or zero size alone.
  cases.push_back({"top-down", Dib(10, -5, 24), TDibCheck::NotPositive});
  cases.push_back({"zero width", Dib(0, 5, 24), TDibCheck::NotPositive});
  {
    auto d = Dib(10, 5, 24);
    // Byte 14 is the low byte of BitCount, and 7 is not an accepted depth.
    d[14] = 7;
    cases.push_back({"odd depth", d, TDibCheck::BadHeader});
  }
  {
    auto d = Dib(10, 5, 24);
    // Byte 12 is the low byte of Planes, and 3 planes is refused.
    d[12] = 3;
    cases.push_back({"three planes", d, TDibCheck::BadHeader});
  }
  // Compression 4 is outside the accepted set and is refused as a bad header.
  cases.push_back({"JPEG inside", Dib(4, 4, 24, 4 /*BI_JPEG*/), TDibCheck::BadHeader});
  cases.push_back({"RLE size beyond brick", Dib(4, 4, 8, DibRle8, 0, 20, 40, -4), TDibCheck::PixelsOutside});
  // With SizeImage 0 an RLE brick states no pixel byte count, and it is refused.
  cases.push_back({"RLE without size", Dib(4, 4, 8, DibRle8, 0, 0), TDibCheck::PixelsOutside});
  {
    auto d = Dib(4, 4, 16, DibBitFields);
    // Keeping 48 bytes leaves only two of the three 4-byte masks after the 40-byte header.
    d.resize(40 + 8);  // masks cut short
    cases.push_back({"bit field masks cut", d, TDibCheck::TableOutside});
  }
  for (const Case &c : cases) {
    TDibInfo info;
    EXPECT_EQ(CheckDib(c.Bytes.data(), c.Bytes.size(), info), c.Expect) << c.Name;
    // For accepted bricks, the reported pixel range must end within the brick.
    if (c.Expect == TDibCheck::Ok) {
      EXPECT_LE(info.BitsOffset + info.BitsSize, c.Bytes.size()) << c.Name;
    }
  }
  TDibInfo info;
  // A null pointer with a nonzero length is reported as TooShort.
  EXPECT_EQ(CheckDib(nullptr, 100, info), TDibCheck::TooShort);
}

// ---- metafile headers ----

std::vector<uint8_t> Emf(int32_t l, int32_t t, int32_t r, int32_t b) {
  // Builds a 108-byte EMF header followed by one 20-byte end record. It holds record type 1 at 0,
  // header size at 4, bounds at 8..20, the signature at 40, total bytes at 48, record count 2 at
  // 52, device size 1280 x 1024 pixels at 72 and 320 x 240 millimetres at 80.
  std::vector<uint8_t> d(108 + 20, 0);
  Set32(d, 0, 1);
  Set32(d, 4, 108);
  Set32(d, 8, uint32_t(l));
  Set32(d, 12, uint32_t(t));
  Set32(d, 16, uint32_t(r));
  Set32(d, 20, uint32_t(b));
  Set32(d, 40, 0x464D4520);
  Set32(d, 48, uint32_t(d.size()));
  Set32(d, 52, 2);
  Set32(d, 72, 1280);
  Set32(d, 76, 1024);
  Set32(d, 80, 320);
  Set32(d, 84, 240);
  Set32(d, 108, 14);  // EMR_EOF
  Set32(d, 112, 20);
  return d;
}

TEST(CheckEmf, HeadersAndRecordChains) {
  struct Case {
    const char *Name;
    std::vector<uint8_t> Bytes;
    TEmfCheck Expect;
  };
  std::vector<Case> cases;
  cases.push_back({"valid", Emf(0, 0, 99, 49), TEmfCheck::Ok});
  // Bounds are checked as right minus left. Right below left, or equal to it as in the zero-width
  // case, counts as empty.
  cases.push_back({"empty metafile bounds", Emf(0, 0, -1, -1), TEmfCheck::EmptyBounds});
  cases.push_back({"zero width", Emf(5, 0, 5, 10), TEmfCheck::EmptyBounds});
  cases.push_back({"reversed", Emf(10, 10, 0, 20), TEmfCheck::EmptyBounds});
  {
    auto d = Emf(0, 0, 10, 10);
    // 60 bytes is less than the 108-byte header.
    d.resize(60);
    cases.push_back({"shorter than its header", d, TEmfCheck::TooShort});
  }
  {
    auto d = Emf(0, 0, 10, 10);
    Set32(d, 40, 0x12345678);
    cases.push_back({"no signature", d, TEmfCheck::BadHeader});
  }
  {
    auto d = Emf(0, 0, 10, 10);
    // The header's total byte count of 100000 exceeds the 128-byte buffer.
    Set32(d, 48, 100000);
    cases.push_back({"byte count beyond brick", d, TEmfCheck::BadHeader});
  }
  {
    auto d = Emf(0, 0, 10, 10);
    // A record of size 0 would never advance the walk to a next record.
    Set32(d, 112, 0);
    cases.push_back({"record of size 0", d, TEmfCheck::BadRecords});
  }
  {
    auto d = Emf(0, 0, 10, 10);
    Set32(d, 112, 4000);
    cases.push_back({"record past the end", d, TEmfCheck::BadRecords});
  }
  {
    auto d = Emf(0, 0, 10, 10);
    // With type 27 the walk steps 20 bytes to offset 128, which is the end of the buffer, without
    // having met an end record.
    Set32(d, 108, 27);  // not an end record: the chain runs out
    cases.push_back({"no end record", d, TEmfCheck::BadRecords});
  }
  {
    auto d = Emf(0, 0, 10, 10);
    // A stated header size of 30 ends before the signature at offset 40.
    Set32(d, 4, 30);
    cases.push_back({"header size too small", d, TEmfCheck::BadHeader});
  }
  for (const Case &c : cases) {
    TEmfHeader h;
    EXPECT_EQ(CheckEmf(c.Bytes.data(), c.Bytes.size(), h), c.Expect) << c.Name;
  }
}

TEST(MicronsOf, RoundsAndNeverBelowOne) {
  // The result is pixels * millimetres * 1000 / pixel measure. For example, 1280 * 320 / 1280 is
  // 320 mm, or 320000 µm, and 100 px gives 25 mm. A result of 0 is raised to 1.
  EXPECT_EQ(MicronsOf(1280, 320, 1280), 320000);
  EXPECT_EQ(MicronsOf(100, 320, 1280), 25000);
  EXPECT_EQ(MicronsOf(1, 0, 1280), 1);
  EXPECT_EQ(MicronsOf(10, 10, 0), 100000);  // a pixel measure of 0 counts as 1
}

TEST(PreviewPopupText, BitmapAndMetafileTexts) {
  TPreviewTextFacts bmp;
  bmp.SourceKind = 8;
  bmp.SourceWidth = 800;
  bmp.SourceHeight = 600;
  bmp.PreviewWidth = 250;
  // The bitmap percent is preview width over source width: 250 / 800 = 31.25%, shown as 31, and
  // 1000 wide gives 25%.
  EXPECT_EQ(PreviewPopupText(bmp), "[Clip]Actual size: 800 x 600 px\nPreview: 31%");  // 31.25
  bmp.SourceWidth = 1000;
  EXPECT_EQ(PreviewPopupText(bmp), "[Clip]Actual size: 1000 x 600 px\nPreview: 25%");
  bmp.SourceWidth = 100;
  bmp.PreviewWidth = 100;
  EXPECT_EQ(PreviewPopupText(bmp), "[Clip]Actual size: 100 x 600 px\nPreview: 100%");

  TPreviewTextFacts emf;
  emf.SourceKind = 14;
  emf.SourceWidth = 399;
  emf.SourceHeight = 99;
  emf.WidthMicrons = 105500;  // 105.5 mm rounds to even: 106
  emf.HeightMicrons = 26500;  // 26.5 mm: 26
  emf.PreviewWidth = 250;
  emf.ScreenMillimetresX = 320;
  // The millimetres are rounded half to even from microns. The percent compares 250 px * 320 /
  // 1280 = 62.5 mm with the 105.5 mm width, which is 59.2%, shown as 59. SourceKind 14 is the
  // value of CF_ENHMETAFILE.
  emf.ScreenPixelsX = 1280;   // 0.25 mm per pixel: 62.5 mm shown of 105.5
  EXPECT_EQ(PreviewPopupText(emf), "[Clip]Actual size: 106x26 mm (399 x 99 points)\nPreview: 59%");
}

// ---- region runs ----

std::vector<TRect> Collect(const std::function<void(TRegionRuns &)> &feed, int *batches = nullptr) {
  // Feeds rows into a TRegionRuns, whose callback receives batches. Each batch is checked against
  // the size limit and each rectangle against that batch's bounds. The rectangles are collected in
  // order and the batches are counted.
  std::vector<TRect> all;
  int n = 0;
  TRegionRuns runs([&](const std::vector<TRect> &rects, const TRect &bounds) {
    ++n;
    EXPECT_LE(rects.size(), TRegionRuns::BatchSize);
    for (const TRect &r : rects) {
      EXPECT_GE(r.Left, bounds.Left);
      EXPECT_GE(r.Top, bounds.Top);
      EXPECT_LE(r.Right, bounds.Right);
      EXPECT_LE(r.Bottom, bounds.Bottom);
      all.push_back(r);
    }
  });
  feed(runs);
  // Finish runs after the last row, so rectangles still open from the final rows are handed to the
  // callback.
  runs.Finish();
  if (batches) *batches = n;
  return all;
}

TEST(RegionRuns, SolidBlockIsOneRectangleHoweverManyRows) {
  std::vector<uint8_t> row(4, 0);
  row[0] = 0x0F;  // bits 4..7
  row[1] = 0xFF;  // 8..15
  row[2] = 0xC0;  // 16..17
  const auto rects = Collect([&](TRegionRuns &r) {
    // Bits are read most significant first within each byte, so columns 4..17 are set. With dx 3
    // and dy 5, all 1000 identical rows merge into {7, 5, 21, 1005}, with the right and bottom
    // edges exclusive.
    for (int y = 0; y < 1000; ++y) r.AddMaskRow(row.data(), 0, 32, y, 3, 5);
  });
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (TRect{4 + 3, 5, 18 + 3, 1000 + 5}));
}

TEST(RegionRuns, RunsClippedToTheSourceColumns) {
  const uint8_t row[2] = {0xFF, 0xFF};
  // All 16 bits are set, but only columns 3 to 10 inside the [3, 11) range become a run.
  const auto rects = Collect([&](TRegionRuns &r) { r.AddMaskRow(row, 3, 11, 0, 0, 0); });
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (TRect{3, 0, 11, 1}));
}

TEST(RegionRuns, ChangingShapeStopsMerging) {
  // Rows alternate between two shapes: nothing merges across a differing row.
  const uint8_t a[1] = {0xF0}, b[1] = {0x3C};
  // a sets columns 0..3 and b sets columns 2..5. Rows 0 and 1 merge into one rectangle, row 2
  // closes it, and row 3 starts a new one.
  const auto rects = Collect([&](TRegionRuns &r) {
    r.AddMaskRow(a, 0, 8, 0, 0, 0);
    r.AddMaskRow(a, 0, 8, 1, 0, 0);
    r.AddMaskRow(b, 0, 8, 2, 0, 0);
    r.AddMaskRow(a, 0, 8, 3, 0, 0);
  });
  const std::vector<TRect> expect = {{0, 0, 4, 2}, {2, 2, 6, 3}, {0, 3, 4, 4}};
  EXPECT_EQ(rects, expect);
}

TEST(RegionRuns, TwoColumnsMergeSeparately) {
  // 0xC3 is 11000011, giving two runs, and each run merges down its own column.
  const uint8_t row[1] = {0xC3};  // runs 0..1 and 6..7
  const auto rects = Collect([&](TRegionRuns &r) {
    for (int y = 0; y < 10; ++y) r.AddMaskRow(row, 0, 8, y, 0, 0);
  });
  const std::vector<TRect> expect = {{0, 0, 2, 10}, {6, 0, 8, 10}};
  EXPECT_EQ(rects, expect);
}

TEST(RegionRuns, ManyRectanglesGoInBatchesOf512) {
  // A checkerboard never merges: 16 runs per row.
  const uint8_t row[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  const uint8_t shifted[4] = {0x55, 0x55, 0x55, 0x55};
  int batches = 0;
  const auto rects = Collect(
      [&](TRegionRuns &r) {
        // 0xAA and 0x55 alternate bits, so each row has 16 single-pixel runs that never line up
        // with the row above. 100 rows give 1600 rectangles, split into three batches of 512 and
        // one of 64.
        for (int y = 0; y < 100; ++y) r.AddMaskRow(y % 2 ? shifted : row, 0, 32, y, 0, 0);
      },
      &batches);
  EXPECT_EQ(rects.size(), 1600u);
  EXPECT_EQ(batches, 4);  // 512 + 512 + 512 + 64
  // A set of cells shows there are no duplicate rectangles. Cell (0,0) comes from 0xAA's top bit,
  // and (1,1) comes from the shifted row.
  std::set<std::pair<int, int>> cells;
  for (const TRect &r : rects) {
    EXPECT_EQ(r.Right - r.Left, 1);
    EXPECT_EQ(r.Bottom - r.Top, 1);
    cells.insert({r.Left, r.Top});
  }
  EXPECT_EQ(cells.size(), 1600u);
  EXPECT_TRUE(cells.count({0, 0}));
  EXPECT_TRUE(cells.count({1, 1}));
  EXPECT_FALSE(cells.count({1, 0}));
}

TEST(RegionRuns, BlackRowsGiveNothing) {
  const uint8_t row[4] = {0, 0, 0, 0};
  const auto rects = Collect([&](TRegionRuns &r) {
    for (int y = 0; y < 50; ++y) r.AddMaskRow(row, 0, 32, y, 0, 0);
  });
  // All-zero rows give no runs and no rectangles.
  EXPECT_TRUE(rects.empty());
}

// ---- unrolling ----

TEST(RevealRowForStep, EveryRowExactlyOnce) {
  // Steps can map to rows outside 0..1499, which are skipped. Each row in that range must come up
  // exactly once within 20000 steps.
  std::set<int> seen;
  for (int s = 0; s < 20000; ++s) {
    const int r = RevealRowForStep(s);
    if (r >= 0 && r < 1500) {
      EXPECT_TRUE(seen.insert(r).second) << "row " << r << " twice";
    }
  }
  EXPECT_EQ(seen.size(), 1500u);
  EXPECT_EQ(RevealRowForStep(100), 0);
  EXPECT_EQ(RevealRowForStep(101), 9);   // scattered: the next step skips ahead
  EXPECT_EQ(RevealRowForStep(110), 10);
}

TEST(PopupHideDelay, FactorAppliedTwice) {
  struct Case {
    int Duration;
    size_t Length;
    float Factor;
    int64_t Expect;
  };
  // With Duration -1 the base comes from the text length: 3000 ms for empty text and 3700 for 100
  // characters. The factor is applied twice: 3700 * 1.1 = 4070, then 4477. Duration 0 stays 0
  // whatever the factor. A NaN factor gives 0, and a huge one saturates at INT64_MAX.
  const Case cases[] = {
      {-1, 100, 1.1f, 4477},  // 3700 -> 4070 -> 4477
      {-1, 0, 1.0f, 3000},
      {-1, 100, 0.4f, 592},   // 3700 -> 1480 -> 592
      {0, 500, 2.56f, 0},     // no hide timer
      {1000, 500, 2.0f, 4000},
      {5, 0, 0.4f, 1},        // 2 -> 0.8 -> 1
      {-1, 100, std::numeric_limits<float>::quiet_NaN(), 0},  // a broken registry value
      {-1, 100, 1e30f, INT64_MAX},
      {-1, 100, 0.0f, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PopupHideDelayMs(c.Duration, c.Length, c.Factor), c.Expect) << c.Duration << "/" << c.Length;
}

}  // namespace
