// Previews from real bitmap and metafile bricks, hostile ones, and the preview record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/QLProtocol.h"
#include "pictures/imgmngr_preview.h"
#include "tests/support/SampleImages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A bottom-up 24-bit bitmap brick filled with one colour (its bottom rows another, if given).
Bytes SolidDib(int w, int h, COLORREF colour, COLORREF bottomRow = CLR_INVALID, int bottomRows = 1) {
  // MakeDib24 hands each pixel's three bytes in blue, green, red order, so the COLORREF is split
  // with GetBValue first. Row y takes bottomRow while y is below bottomRows, which
  // BottomRowStaysAtTheBottom shows to be the picture's bottom rows. With the default bottomRows
  // of 1 only one row differs, and CLR_INVALID turns the second colour off.
  return testsupport::MakeDib24(w, h, [=](int, int y, uint8_t *bgr) {
    const COLORREF c = (y < bottomRows && bottomRow != CLR_INVALID) ? bottomRow : colour;
    bgr[0] = GetBValue(c);
    bgr[1] = GetGValue(c);
    bgr[2] = GetRValue(c);
  });
}

// A metafile brick with one filled rectangle, recorded by GDI itself.
Bytes RecordedEmf(int w, int h, COLORREF colour) {
  HDC ref = GetDC(nullptr);
  // HORZSIZE/VERTSIZE are millimetres and HORZRES/VERTRES are pixels, so together they give the
  // screen's millimetres per pixel.
  const int mmX = GetDeviceCaps(ref, HORZSIZE), pxX = GetDeviceCaps(ref, HORZRES);
  const int mmY = GetDeviceCaps(ref, VERTSIZE), pxY = GetDeviceCaps(ref, VERTRES);
  // The frame is in hundredths of a millimetre, so w pixels become w × mm × 100 / px. For example,
  // 400 px on a 320 mm, 1280 px screen gives 10000, which is 100 mm.
  const RECT frame{0, 0, MulDiv(w, mmX * 100, pxX), MulDiv(h, mmY * 100, pxY)};
  // The reference DC must still be open here, which is why it is released only on the next line.
  HDC mf = CreateEnhMetaFileA(ref, nullptr, &frame, nullptr);
  ReleaseDC(nullptr, ref);
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT r{0, 0, w, h};
  // The fill uses the reference DC's pixels as logical units, so the rectangle covers the whole
  // frame.
  FillRect(mf, &r, brush);
  DeleteObject(brush);
  HENHMETAFILE emf = CloseEnhMetaFile(mf);
  // GetEnhMetaFileBits is called twice: first to learn the byte count, then to copy the bytes into
  // a buffer of that size.
  Bytes d(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, static_cast<UINT>(d.size()), d.data());
  DeleteEnhMetaFile(emf);
  return d;
}

// No drawing is recorded and no frame is given, so the brick holds only a header and an end
// record; the tests expect no preview from it.
Bytes EmptyEmf() {
  HDC mf = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  HENHMETAFILE emf = CloseEnhMetaFile(mf);
  Bytes d(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, static_cast<UINT>(d.size()), d.data());
  DeleteEnhMetaFile(emf);
  return d;
}

TEST(BitmapPreview, BoxModeSizesAndColours) {
  const struct {
    int W, H, EW, EH;
  } cases[] = {{100, 80, 100, 80}, {1000, 400, 250, 100}, {400, 1000, 80, 200}};
  for (const auto &c : cases) {
    const Bytes dib = SolidDib(c.W, c.H, RGB(200, 40, 30));
    TPreviewFacts facts;
    SurfacePtr s = BuildBitmapPreview(dib.data(), dib.size(), TPreviewMode::Box, &facts);
    ASSERT_TRUE(s) << c.W << " x " << c.H;
    EXPECT_EQ(s->Width, c.EW);
    EXPECT_EQ(s->Height, c.EH);
    EXPECT_EQ(GetPixel(s->Context, c.EW / 2, c.EH / 2), RGB(200, 40, 30));
    // Bitmap bricks report kind 8 here; metafile bricks report 14 in the tests below.
    EXPECT_EQ(facts.SourceKind, 8u);
    EXPECT_EQ(facts.SourceWidth, c.W);
    EXPECT_EQ(facts.SourceHeight, c.H);
    HDC dc = s->Context;
    // The expected physical width is pixels × millimetres per pixel of the surface's DC × 1000,
    // and the 1-micron tolerance covers rounding.
    const double mmPerPx = double(GetDeviceCaps(dc, HORZSIZE)) / GetDeviceCaps(dc, HORZRES);
    EXPECT_NEAR(double(facts.WidthMicrons), c.W * mmPerPx * 1000, 1.0);
    EXPECT_GE(facts.HeightMicrons, 1);
  }
}

// A bitmap brick of any depth whose every pixel has the given value, with the given header size,
// colour table and masks: the preview must show `expect`, which checks that the pixel bits were
// found where GDI itself expects them.
struct DepthCase {
  const char *Name;
  // 40 is the plain info header and 124 is the V5 header, which keeps its masks inside the header.
  uint32_t HeaderSize;
  uint16_t Bits;
  uint32_t Compression;
  std::vector<uint32_t> Table;  // colour table entries, or the three masks of a 40-byte header
  uint32_t Pixel;               // the value of every pixel
  COLORREF Expect;
};

Bytes DepthDib(const DepthCase &c, int w, int h) {
  // Each row is padded to a whole number of 32-bit words. For example, 40 pixels at 4 bits is 160
  // bits, giving (160+31)/32×4 = 20 bytes; at 1 bit it gives 8 bytes.
  const size_t stride = (size_t(w) * c.Bits + 31) / 32 * 4;
  // The buffer is zero-filled because packed pixels are OR-ed into their bytes below.
  Bytes d(c.HeaderSize + c.Table.size() * 4 + stride * h, 0);
  auto *bi = reinterpret_cast<BITMAPINFOHEADER *>(d.data());
  bi->biSize = c.HeaderSize;
  bi->biWidth = w;
  bi->biHeight = h;
  bi->biPlanes = 1;
  bi->biBitCount = c.Bits;
  bi->biCompression = c.Compression;
  // Paletted bricks state their short table length in biClrUsed, so the pixel bits start right
  // after 2, 3 or 16 entries, not after a full 2^bits table. For BI_BITFIELDS in a 40-byte header,
  // Table carries the three masks after the header and biClrUsed stays 0.
  if (c.Bits <= 8 && c.Compression == BI_RGB) bi->biClrUsed = static_cast<DWORD>(c.Table.size());
  // A V5 header holds its masks in its own fields, so Table stays empty and the pixels follow the
  // header directly.
  if (c.HeaderSize >= 52 && c.Compression == BI_BITFIELDS) {
    auto *v5 = reinterpret_cast<BITMAPV5HEADER *>(d.data());
    v5->bV5RedMask = 0x00FF0000;
    v5->bV5GreenMask = 0x0000FF00;
    v5->bV5BlueMask = 0x000000FF;
  }
  std::memcpy(d.data() + c.HeaderSize, c.Table.data(), c.Table.size() * 4);
  uint8_t *bits = d.data() + c.HeaderSize + c.Table.size() * 4;
  for (int y = 0; y < h; ++y) {
    uint8_t *row = bits + stride * y;
    for (int x = 0; x < w; ++x) {
      const size_t bit = size_t(x) * c.Bits;
      switch (c.Bits) {
        case 1: case 4: case 8: {
          // The leftmost pixel takes the high bits of its byte. At 4 bits, x=0 shifts by 4 and x=1
          // by 0; at 1 bit, x=3 shifts by 8−1−3 = 4.
          const int shift = 8 - c.Bits - int(bit % 8);
          row[bit / 8] |= uint8_t(c.Pixel << shift);
          break;
        }
        // memcpy copies the low bytes of Pixel on a little-endian machine. For example, 24-bit
        // 0x4080C0 is stored as C0 80 40, which is blue C0, green 80, red 40.
        case 16: std::memcpy(row + bit / 8, &c.Pixel, 2); break;
        case 24: std::memcpy(row + bit / 8, &c.Pixel, 3); break;
        default: std::memcpy(row + bit / 8, &c.Pixel, 4); break;
      }
    }
  }
  return d;
}

TEST(BitmapPreview, EveryDepthFindsItsPixelBits) {
  const DepthCase cases[] = {
      {"1-bit", 40, 1, BI_RGB, {0x000000, 0x2060C0}, 1, RGB(0x20, 0x60, 0xC0)},
      {"4-bit, 3 colours", 40, 4, BI_RGB, {0, 0xFF0000, 0x00A050}, 2, RGB(0x00, 0xA0, 0x50)},
      {"8-bit, 16 colours", 40, 8, BI_RGB, std::vector<uint32_t>(16, 0x102030), 9, RGB(0x10, 0x20, 0x30)},
      {"16-bit 5-5-5", 40, 16, BI_RGB, {}, (31u << 10), RGB(255, 0, 0)},
      {"16-bit 5-6-5 masks", 40, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, (63u << 5), RGB(0, 255, 0)},
      {"24-bit", 40, 24, BI_RGB, {}, 0x4080C0, RGB(0x40, 0x80, 0xC0)},
      {"32-bit", 40, 32, BI_RGB, {}, 0x00C08040, RGB(0xC0, 0x80, 0x40)},
      {"32-bit masks in a V5 header", 124, 32, BI_BITFIELDS, {}, 0x0000FF00, RGB(0, 255, 0)},
  };
  for (const DepthCase &c : cases) {
    const Bytes dib = DepthDib(c, 40, 30);
    SurfacePtr s = BuildBitmapPreview(dib.data(), dib.size(), TPreviewMode::Box, nullptr);
    ASSERT_TRUE(s) << c.Name;
    const COLORREF got = GetPixel(s->Context, 20, 15);
    // A tolerance of 8 per channel lets the 5- and 6-bit channels expand to 8 bits with rounding.
    EXPECT_NEAR(GetRValue(got), GetRValue(c.Expect), 8) << c.Name;
    EXPECT_NEAR(GetGValue(got), GetGValue(c.Expect), 8) << c.Name;
    EXPECT_NEAR(GetBValue(got), GetBValue(c.Expect), 8) << c.Name;
  }
}

TEST(BitmapPreview, BottomRowStaysAtTheBottom) {
  // Only the bottom row is red. At 50×50 the picture fits the box unscaled, so surface row 49 is
  // that bottom row.
  const Bytes dib = SolidDib(50, 50, RGB(0, 0, 255), RGB(255, 0, 0));
  SurfacePtr s = BuildBitmapPreview(dib.data(), dib.size(), TPreviewMode::Box, nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(GetPixel(s->Context, 25, 49), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(s->Context, 25, 0), RGB(0, 0, 255));
}

TEST(BitmapPreview, HostileOrUnpreviewableBricksGiveNothing) {
  std::vector<std::pair<const char *, Bytes>> bad;
  {
    Bytes d = SolidDib(64, 64, RGB(1, 2, 3));
    // With one byte short, the last row can no longer be read in full.
    d.resize(d.size() - 1);  // one byte of the last row missing
    bad.push_back({"rows cut short", d});
  }
  {
    Bytes d = SolidDib(8, 8, RGB(1, 2, 3));
    // The header claims 100000 rows, but the brick holds only 8.
    reinterpret_cast<BITMAPINFOHEADER *>(d.data())->biHeight = 100000;
    bad.push_back({"height claims more rows", d});
  }
  {
    Bytes d = SolidDib(8, 8, RGB(1, 2, 3));
    auto *bi = reinterpret_cast<BITMAPINFOHEADER *>(d.data());
    bi->biBitCount = 8;
    // The table alone would need 0x40000000 × 4 = 2^32 bytes, a product that wraps to 0 in 32-bit
    // arithmetic.
    bi->biClrUsed = 0x40000000;
    bad.push_back({"colour count beyond brick", d});
  }
  {
    Bytes d = SolidDib(8, 8, RGB(1, 2, 3));
    reinterpret_cast<BITMAPINFOHEADER *>(d.data())->biSize = 0x10000;
    bad.push_back({"header size beyond brick", d});
  }
  {
    Bytes d = SolidDib(8, 8, RGB(1, 2, 3));
    // A negative height marks top-down rows, which this preview refuses.
    reinterpret_cast<BITMAPINFOHEADER *>(d.data())->biHeight = -8;
    bad.push_back({"top-down", d});
  }
  // 20 bytes is shorter than a 40-byte info header.
  bad.push_back({"header cut", Bytes(20, 0)});
  for (const auto &[name, d] : bad) {
    TPreviewFacts facts;
    // The sentinel 77 shows whether a failed build wrote anything into facts.
    facts.SourceKind = 77;
    EXPECT_EQ(BuildBitmapPreview(d.data(), d.size(), TPreviewMode::Box, &facts), nullptr) << name;
    EXPECT_EQ(facts.SourceKind, 77u) << name << ": facts untouched";
  }
}

TEST(MetafilePreview, PlaysOntoTheBackground) {
  const Bytes emf = RecordedEmf(400, 100, RGB(0, 128, 0));
  TPreviewFacts facts;
  // The last argument is the background colour that the metafile is played over.
  SurfacePtr s = BuildMetafilePreview(emf.data(), emf.size(), TPreviewMode::Box, &facts, RGB(240, 240, 224));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Width, 250);
  // A 400×100 picture scales to width 250, about 62 high; the range allows for rounding of the
  // frame in hundredths of a millimetre.
  EXPECT_GE(s->Height, 55);
  EXPECT_LE(s->Height, 70);
  EXPECT_EQ(GetPixel(s->Context, 100, s->Height / 2), RGB(0, 128, 0));
  EXPECT_EQ(facts.SourceKind, 14u);
  // The source width is read back from that rounded frame, so it can differ by one pixel.
  EXPECT_GE(facts.SourceWidth, 399);
  EXPECT_LE(facts.SourceWidth, 401);
  EXPECT_GT(facts.WidthMicrons, facts.HeightMicrons);
}

TEST(MetafilePreview, EmptyShortOrBrokenMetafilesGiveNothing) {
  const Bytes empty = EmptyEmf();
  EXPECT_EQ(BuildMetafilePreview(empty.data(), empty.size(), TPreviewMode::Box, nullptr, 0), nullptr);
  Bytes emf = RecordedEmf(40, 40, RGB(1, 1, 1));
  // Only 50 bytes are passed, which is fewer than a metafile header.
  EXPECT_EQ(BuildMetafilePreview(emf.data(), 50, TPreviewMode::Box, nullptr, 0), nullptr);
  Bytes cut = emf;
  cut.resize(cut.size() - 8);  // the header's byte count now runs past the brick
  EXPECT_EQ(BuildMetafilePreview(cut.data(), cut.size(), TPreviewMode::Box, nullptr, 0), nullptr);
  EXPECT_EQ(BuildMetafilePreview(nullptr, 0, TPreviewMode::Box, nullptr, 0), nullptr);
}

TEST(BuildPreview, PreferredFormatFirstThenTheOther) {
  const Bytes dib = SolidDib(30, 30, RGB(255, 0, 0));
  const Bytes emf = RecordedEmf(30, 30, RGB(0, 0, 255));
  TPictureBricks both{dib.data(), dib.size(), emf.data(), emf.size()};
  TPreviewFacts facts;
  // The preferred kind chooses which brick is tried first, and facts report the brick that was
  // used.
  EXPECT_TRUE(BuildPreviewFromBricks(both, 8, TPreviewMode::Box, &facts, 0));
  EXPECT_EQ(facts.SourceKind, 8u);
  EXPECT_TRUE(BuildPreviewFromBricks(both, 14, TPreviewMode::Box, &facts, 0));
  EXPECT_EQ(facts.SourceKind, 14u);

  Bytes badDib = dib;
  // Cut to 60 bytes, the bitmap keeps its header but loses its rows, so building falls back to the
  // metafile.
  badDib.resize(60);
  TPictureBricks fallback{badDib.data(), badDib.size(), emf.data(), emf.size()};
  EXPECT_TRUE(BuildPreviewFromBricks(fallback, 8, TPreviewMode::Box, &facts, 0));
  EXPECT_EQ(facts.SourceKind, 14u);
  EXPECT_FALSE(BuildPreviewFromBricks(TPictureBricks{}, 8, TPreviewMode::Box, &facts, 0));
}

TEST(PreviewRecord, TextClipWritesNothing) {
  // The 0xAB fill reveals any byte that is written; the loop samples every 97th byte plus the last
  // one.
  std::vector<uint8_t> buf(PreviewRecordSize, 0xAB);
  EXPECT_FALSE(WritePreviewRecord(TPictureBricks{}, 8, 0, buf.data(), buf.size()));
  for (size_t i = 0; i < buf.size(); i += 97) ASSERT_EQ(buf[i], 0xAB) << i;
  EXPECT_EQ(buf.back(), 0xAB);
}

TEST(PreviewRecord, LargePictureIsBoundedAndLaidOutAsRows) {
  // A 1000×1000 green picture whose bottom 20 rows are red.
  const Bytes dib = SolidDib(1000, 1000, RGB(10, 200, 60), RGB(250, 0, 0), 20);
  std::vector<uint8_t> buf(PreviewRecordSize, 0xAB);
  ASSERT_TRUE(WritePreviewRecord(TPictureBricks{dib.data(), dib.size(), nullptr, 0}, 8, 0,
                                 buf.data(), buf.size()));
  TPreviewRecordHead head;
  std::memcpy(&head, buf.data(), sizeof head);
  EXPECT_EQ(head.SourceKind, 8u);
  EXPECT_EQ(head.SourceWidth, 1000);
  EXPECT_EQ(head.SourceHeight, 1000);
  EXPECT_EQ(head.Reserved, 0xABABABABu);  // not written
  EXPECT_GE(head.WidthMicrons, 1);
  const TPreviewBitmapHeader &h = head.Header;
  EXPECT_EQ(h.biSize, 40u);
  // 295 is the largest square within the 87381-pixel bound: 295² = 87025, while 296² = 87616 would
  // exceed it.
  EXPECT_EQ(h.biWidth, 295);
  EXPECT_EQ(h.biHeight, 295);
  EXPECT_LE(int64_t(h.biWidth) * h.biHeight, 87381);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biSizeImage, 0u);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biClrImportant, 0u);
  // 295 × 3 = 885 bytes, padded to 888.
  const size_t stride = (295 * 3 + 3) / 4 * 4;
  // Bottom row first: the red rows of the source come first.
  const uint8_t *bottom = buf.data() + PreviewPixelsOffset;
  // 20 of 1000 source rows scale to about 6 of 295, so stored row 0 is red.
  EXPECT_GT(bottom[100 * 3 + 2], 150);  // red
  EXPECT_LT(bottom[100 * 3 + 1], 100);
  const uint8_t *middle = bottom + stride * 150;
  // Row 150 lies in the green area; pixel bytes are stored blue, green, red.
  EXPECT_EQ(middle[100 * 3 + 0], 60);
  EXPECT_EQ(middle[100 * 3 + 1], 200);
  EXPECT_EQ(middle[100 * 3 + 2], 10);
  // Nothing is written past the rows.
  EXPECT_EQ(buf[PreviewPixelsOffset + stride * 295], 0xAB);
}

TEST(PreviewRecord, MetafileRecordAndTooSmallBuffer) {
  const Bytes emf = RecordedEmf(200, 100, RGB(0, 0, 255));
  std::vector<uint8_t> buf(PreviewRecordSize, 0);
  ASSERT_TRUE(WritePreviewRecord(TPictureBricks{nullptr, 0, emf.data(), emf.size()}, 14,
                                 RGB(255, 255, 255), buf.data(), buf.size()));
  TPreviewRecordHead head;
  std::memcpy(&head, buf.data(), sizeof head);
  EXPECT_EQ(head.SourceKind, 14u);
  EXPECT_GE(head.Header.biWidth, 199);
  // The 1000-byte buffer is smaller than PreviewRecordSize, so the write fails without touching
  // even the first byte.
  std::vector<uint8_t> small(1000, 0xCD);
  EXPECT_FALSE(WritePreviewRecord(TPictureBricks{nullptr, 0, emf.data(), emf.size()}, 14, 0,
                                  small.data(), small.size()));
  EXPECT_EQ(small[0], 0xCD);
}

}  // namespace
