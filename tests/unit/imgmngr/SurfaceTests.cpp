// Drawing surfaces against Wine's GDI: modes, key masks, regions from masks, drawing primitives.
#include <gtest/gtest.h>

#include <vector>

#include "pictures/imgmngr.h"

namespace {

// White in the 1-bit mask means the pixel shows; black means transparent.
bool MaskWhite(const ImageSurface &s, int x, int y) {
  return GetPixel(s.MaskContext, x, y) == RGB(255, 255, 255);
}

// GetRegionData is called once for the size and once to fill the buffer. The rectangles follow the
// RGNDATA header in Buffer, and there are rdh.nCount of them.
std::vector<RECT> RegionRects(HRGN rgn) {
  const DWORD size = GetRegionData(rgn, 0, nullptr);
  std::vector<uint8_t> buf(size);
  auto *data = reinterpret_cast<RGNDATA *>(buf.data());
  GetRegionData(rgn, size, data);
  const RECT *r = reinterpret_cast<const RECT *>(data->Buffer);
  return std::vector<RECT>(r, r + data->rdh.nCount);
}

TEST(Surface, CreateReadsSizeAndFreesEverything) {
  // Counting live surfaces before and after the scope shows that dropping the SurfacePtr frees the
  // surface.
  const int before = LiveSurfaceCount();
  {
    SurfacePtr s = CreateSurface(33, 17, SurfaceOpaque);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Width, 33);
    EXPECT_EQ(s->Height, 17);
    EXPECT_EQ(s->Mode, SurfaceOpaque);
    // A new surface has no mask until ClearMask creates a 1-bit one that is all black.
    EXPECT_EQ(s->MaskContext, nullptr);
    EXPECT_EQ(LiveSurfaceCount(), before + 1);
    ClearMask(*s);
    ASSERT_NE(s->MaskContext, nullptr);
    BITMAP bm{};
    GetObjectA(s->MaskBitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_FALSE(MaskWhite(*s, 0, 0));
    EXPECT_FALSE(MaskWhite(*s, 32, 16));
  }
  EXPECT_EQ(LiveSurfaceCount(), before);
}

TEST(Surface, KeyMaskAcceptsOneStepPerChannel) {
  SurfacePtr s = CreateSurface(8, 2, SurfaceOpaque);
  ASSERT_TRUE(s);
  const COLORREF key = RGB(255, 0, 255);
  // Row 0 holds colours near the key. Each channel may differ from the key by at most one step and
  // still count as key; two steps in any one channel makes a pixel opaque.
  const COLORREF row[8] = {key,
                           RGB(254, 1, 254),   // within one step: transparent
                           RGB(255, 1, 255),
                           RGB(253, 0, 255),   // two steps off in red: opaque
                           RGB(255, 2, 255),
                           RGB(255, 0, 253),
                           RGB(0, 0, 0),
                           RGB(255, 255, 255)};
  for (int x = 0; x < 8; ++x) {
    SetPixelV(s->Context, x, 0, row[x]);
    SetPixelV(s->Context, x, 1, key);
  }
  // The key is read from the bottom-left pixel, which row 1 sets to the key itself, so all of row
  // 1 becomes transparent.
  BuildKeyMask(*s, s->Context, 0, 0, GetPixel(s->Context, 0, s->Height - 1));
  const bool expect[8] = {false, false, false, true, true, true, true, true};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(MaskWhite(*s, x, 0), expect[x]) << "x " << x;
  for (int x = 0; x < 8; ++x) EXPECT_FALSE(MaskWhite(*s, x, 1));
  // The surface's own bitmap is back in its context and unchanged.
  EXPECT_EQ(GetPixel(s->Context, 3, 0), RGB(253, 0, 255));
}

TEST(Surface, KeyMaskWithOffsetTreatsOutsideAsKey) {
  SurfacePtr src = CreateSurface(4, 4, SurfaceOpaque);
  // FillBox corners are inclusive, so 0..3 covers the whole 4×4 surface.
  FillBox(src->Context, 0, 0, 3, 3, RGB(10, 20, 30));
  SurfacePtr s = CreateSurface(4, 4, SurfaceOpaque);
  // Mask pixel (x,y) reads source (x+2, y+1). For example, (0,0) reads (2,1), which is filled and
  // so shows, while (2,0) reads (4,1), which lies outside the 4×4 source and counts as key.
  BuildKeyMask(*s, src->Context, 2, 1, RGB(0, 0, 0));
  // Source columns 2..3 and rows 1..3 exist; the rest counts as key.
  EXPECT_TRUE(MaskWhite(*s, 0, 0));
  EXPECT_TRUE(MaskWhite(*s, 1, 2));
  EXPECT_FALSE(MaskWhite(*s, 2, 0));
  EXPECT_FALSE(MaskWhite(*s, 0, 3));
}

TEST(Surface, ResourcePicturesLoadWithTheirTransparency) {
  const char *icons[] = {"MsgIcon_Info", "MsgIcon_Text", "MsgIcon_Clip", "MsgIcon_Error"};
  int firstW = 0, firstH = 0;
  for (const char *name : icons) {
    // SurfaceKeyCorner takes its key from the bottom-left corner, so that corner must come out
    // transparent.
    SurfacePtr s = CreateSurfaceFromResource(name, SurfaceKeyCorner);
    ASSERT_TRUE(s) << name;
    EXPECT_EQ(s->Mode, SurfaceKeyCorner);
    if (!firstW) {
      firstW = s->Width;
      firstH = s->Height;
    }
    EXPECT_EQ(s->Width, firstW) << name << ": icons share one size";
    EXPECT_EQ(s->Height, firstH) << name;
    EXPECT_FALSE(MaskWhite(*s, 0, s->Height - 1)) << name << ": the corner is transparent";
    EXPECT_TRUE(MaskWhite(*s, s->Width / 2, s->Height / 2)) << name << ": the middle shows";
  }
  SurfacePtr decor = CreateSurfaceFromResource("PreviewDecor_Top", SurfaceKeyBlack);
  ASSERT_TRUE(decor);
  EXPECT_FALSE(MaskWhite(*decor, 0, 0));                           // black: transparent
  EXPECT_TRUE(MaskWhite(*decor, decor->Width - 1, decor->Height - 1));  // border: shows
  // An unknown resource name gives no surface.
  EXPECT_EQ(CreateSurfaceFromResource("NoSuchPicture", SurfaceKeyBlack), nullptr);
}

TEST(Surface, DrawWithMaskKeepsTheDestinationWhereTransparent) {
  SurfacePtr src = CreateSurface(4, 1, SurfaceOpaque);
  // Even columns are red and odd columns black, and black is then keyed out.
  for (int x = 0; x < 4; ++x) SetPixelV(src->Context, x, 0, x % 2 ? RGB(0, 0, 0) : RGB(200, 50, 10));
  BuildKeyMask(*src, src->Context, 0, 0, RGB(0, 0, 0));
  SurfacePtr dst = CreateSurface(6, 3, SurfaceOpaque);
  FillBox(dst->Context, 0, 0, 5, 2, RGB(1, 2, 3));
  DrawSurface(*src, dst->Context, 1, 1);
  EXPECT_EQ(GetPixel(dst->Context, 1, 1), RGB(200, 50, 10));
  // Odd source columns are transparent, so the destination colour stays there. Row 0 lies above
  // the drawn row and stays untouched.
  EXPECT_EQ(GetPixel(dst->Context, 2, 1), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dst->Context, 3, 1), RGB(200, 50, 10));
  EXPECT_EQ(GetPixel(dst->Context, 4, 1), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dst->Context, 1, 0), RGB(1, 2, 3));
  // Part of a surface: the source rectangle is inclusive.
  FillBox(dst->Context, 0, 0, 5, 2, RGB(1, 2, 3));
  // A one-pixel source rectangle copies the red pixel from column 2 to (0,0) and leaves (1,0)
  // alone.
  DrawSurfacePart(*src, dst->Context, 0, 0, 2, 0, 2, 0);
  EXPECT_EQ(GetPixel(dst->Context, 0, 0), RGB(200, 50, 10));
  EXPECT_EQ(GetPixel(dst->Context, 1, 0), RGB(1, 2, 3));
}

TEST(RegionFromMask, WithoutMaskTheRectangle) {
  SurfacePtr s = CreateSurface(50, 40, SurfaceOpaque);
  // Without a mask, the region is the requested rectangle clipped to the surface and moved by the
  // last two arguments: 5+100 = 105 and 6+200 = 206.
  HRGN rgn = RegionFromMask(*s, 5, 6, 20, 10, 100, 200);
  RECT box{};
  EXPECT_EQ(GetRgnBox(rgn, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 105);
  EXPECT_EQ(box.top, 206);
  EXPECT_EQ(box.right, 125);
  EXPECT_EQ(box.bottom, 216);
  DeleteObject(rgn);
  // Negative origins shrink the rectangle; beyond the surface nothing is left.
  rgn = RegionFromMask(*s, -5, -5, 10, 10, 0, 0);
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(box.bottom, 5);
  DeleteObject(rgn);
  // An origin of 60 lies past the 50-pixel width, so nothing remains.
  rgn = RegionFromMask(*s, 60, 0, 10, 10, 0, 0);
  EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
  DeleteObject(rgn);
}

TEST(RegionFromMask, BlackMaskIsEmptySolidBlockIsOneRectangle) {
  SurfacePtr s = CreateSurface(100, 300, SurfaceOpaque);
  ClearMask(*s);
  HRGN rgn = RegionFromMask(*s, 0, 0, 100, 300, 0, 0);
  RECT box{};
  EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
  DeleteObject(rgn);

  // The white block covers 10..69 × 20..279 inclusive, which is 10..70 × 20..280 as a region.
  // Moved by (3,4), that becomes 13, 24, 73, 284.
  FillBox(s->MaskContext, 10, 20, 69, 279, RGB(255, 255, 255));
  rgn = RegionFromMask(*s, 0, 0, 100, 300, 3, 4);
  const auto rects = RegionRects(rgn);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].left, 13);
  EXPECT_EQ(rects[0].top, 24);
  EXPECT_EQ(rects[0].right, 73);
  EXPECT_EQ(rects[0].bottom, 284);
  DeleteObject(rgn);

  // A band of rows in the middle of the mask is read right side up.
  rgn = RegionFromMask(*s, 0, 270, 100, 30, 0, 0);
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box.top, 270);
  EXPECT_EQ(box.bottom, 280);
  EXPECT_EQ(box.left, 10);
  DeleteObject(rgn);
}

TEST(RegionFromMask, CheckerboardNeedsSeveralBatches) {
  SurfacePtr s = CreateSurface(64, 64, SurfaceOpaque);
  ClearMask(*s);
  for (int y = 0; y < 64; ++y)
    for (int x = (y % 2); x < 64; x += 2) SetPixelV(s->MaskContext, x, y, RGB(255, 255, 255));
  // Each row has 32 isolated white pixels, and 64 rows give 2048 one-pixel rectangles; the checks
  // sample every 7th row and 3rd column.
  HRGN rgn = RegionFromMask(*s, 0, 0, 64, 64, 0, 0);  // 2048 one-pixel rectangles
  for (int y = 0; y < 64; y += 7)
    for (int x = 0; x < 64; x += 3)
      EXPECT_EQ(PtInRegion(rgn, x, y) != 0, (x + y) % 2 == 0) << x << "," << y;
  DeleteObject(rgn);
}

TEST(Drawing, FillBoxLineAndFrameCoverWhatTheySay) {
  SurfacePtr s = CreateSurface(20, 20, SurfaceOpaque);
  const COLORREF bg = RGB(9, 9, 9), c = RGB(200, 10, 10);
  FillBox(s->Context, 0, 0, 19, 19, bg);
  // Both corners are inclusive: (2,3) and (4,5) are filled, while column 5 and row 6 are not.
  FillBox(s->Context, 2, 3, 4, 5, c);  // inclusive
  EXPECT_EQ(GetPixel(s->Context, 2, 3), c);
  EXPECT_EQ(GetPixel(s->Context, 4, 5), c);
  EXPECT_EQ(GetPixel(s->Context, 5, 5), bg);
  EXPECT_EQ(GetPixel(s->Context, 4, 6), bg);

  FillBox(s->Context, 0, 0, 19, 19, bg);
  // A thickness of 2 draws the outer frame on 5..14 × 5..12 and a second frame one pixel inside
  // it.
  DrawFrame(s->Context, 5, 5, 14, 12, c, 2);
  for (int x = 5; x <= 14; ++x) {
    EXPECT_EQ(GetPixel(s->Context, x, 5), c) << x;
    EXPECT_EQ(GetPixel(s->Context, x, 12), c) << x;
  }
  for (int y = 5; y <= 12; ++y) {
    EXPECT_EQ(GetPixel(s->Context, 5, y), c) << y;
    EXPECT_EQ(GetPixel(s->Context, 14, y), c) << y;
  }
  EXPECT_EQ(GetPixel(s->Context, 6, 6), c);    // the second, inner frame
  EXPECT_EQ(GetPixel(s->Context, 13, 11), c);
  EXPECT_EQ(GetPixel(s->Context, 7, 7), bg);   // inside stays
  EXPECT_EQ(GetPixel(s->Context, 4, 5), bg);   // outside stays

  FillBox(s->Context, 0, 0, 19, 19, bg);
  // The checks cover the start point and column 9 of the line at y 8, and show that the row below
  // stays background.
  DrawLine(s->Context, 1, 8, 10, 8, c, 1);
  EXPECT_EQ(GetPixel(s->Context, 1, 8), c);
  EXPECT_EQ(GetPixel(s->Context, 9, 8), c);
  EXPECT_EQ(GetPixel(s->Context, 1, 9), bg);
}

}  // namespace
