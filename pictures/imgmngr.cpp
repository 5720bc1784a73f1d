#include "pictures/imgmngr.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int> g_liveSurfaces{0};

// A 1 x 1 bitmap that stands in a context while its own bitmap is read or written.
struct TPlaceholder {
  HBITMAP Bitmap = CreateBitmap(1, 1, 1, 1, nullptr);
  ~TPlaceholder() { DeleteObject(Bitmap); }
};

struct TScreenDC {
  HDC dc = GetDC(nullptr);
  ~TScreenDC() { ReleaseDC(nullptr, dc); }
};

struct TMonoInfo {
  BITMAPINFOHEADER Header;
  RGBQUAD Colours[2];
};

TMonoInfo MonoInfo(int width, int height) {
  TMonoInfo info{};
  info.Header.biSize = sizeof info.Header;
  info.Header.biWidth = width;
  info.Header.biHeight = height;
  info.Header.biPlanes = 1;
  info.Header.biBitCount = 1;
  info.Header.biCompression = BI_RGB;
  info.Colours[1] = RGBQUAD{255, 255, 255, 0};
  return info;
}

int MaskStride(int width) { return (width + 31) / 32 * 4; }

void ReadSize(ImageSurface &s) {
  BITMAP bm{};
  if (s.Bitmap && GetObjectA(s.Bitmap, sizeof bm, &bm)) {
    s.Width = bm.bmWidth;
    s.Height = bm.bmHeight;
  }
}

void CreateMaskPair(ImageSurface &s) {
  if (s.MaskContext) return;
  s.MaskContext = CreateCompatibleDC(nullptr);
  // Black and white like a monochrome bitmap, but with its bits in reach: region building and key
  // masks read and write rows directly instead of copying the whole mask through GDI each time.
  TMonoInfo info = MonoInfo(std::max(1, s.Width), -std::max(1, s.Height));
  void *bits = nullptr;
  s.MaskBitmap = CreateDIBSection(s.MaskContext, reinterpret_cast<BITMAPINFO *>(&info),
                                  DIB_RGB_COLORS, &bits, nullptr, 0);
  s.MaskBits = static_cast<uint8_t *>(bits);
  s.MaskStride = MaskStride(std::max(1, s.Width));
  s.OldMaskBitmap = static_cast<HBITMAP>(SelectObject(s.MaskContext, s.MaskBitmap));
}

void SetUpMode(ImageSurface &s, uint8_t mode) {
  s.Mode = mode;
  ReadSize(s);
  if (mode == SurfaceKeyBlack) {
    BuildKeyMask(s, s.Context, 0, 0, RGB(0, 0, 0));
  } else if (mode == SurfaceKeyCorner) {
    BuildKeyMask(s, s.Context, 0, 0, GetPixel(s.Context, 0, s.Height - 1));
  }
}

bool NearKey(const uint8_t *bgr, COLORREF key) {
  return std::abs(int(bgr[2]) - int(GetRValue(key))) <= 1 &&
         std::abs(int(bgr[1]) - int(GetGValue(key))) <= 1 &&
         std::abs(int(bgr[0]) - int(GetBValue(key))) <= 1;
}

}  // namespace

ImageSurface::~ImageSurface() {
  if (Context) {
    SelectObject(Context, OldBitmap);
    DeleteDC(Context);
  }
  if (Bitmap) DeleteObject(Bitmap);
  if (MaskContext) {
    SelectObject(MaskContext, OldMaskBitmap);
    DeleteDC(MaskContext);
  }
  if (MaskBitmap) DeleteObject(MaskBitmap);
  --g_liveSurfaces;
}

int LiveSurfaceCount() { return g_liveSurfaces.load(); }

SurfacePtr CreateSurface(int width, int height, uint8_t mode) {
  auto s = std::make_unique<ImageSurface>();
  ++g_liveSurfaces;
  TScreenDC screen;
  s->Context = CreateCompatibleDC(screen.dc);
  s->Bitmap = CreateCompatibleBitmap(screen.dc, std::max(1, width), std::max(1, height));
  if (!s->Context || !s->Bitmap) return nullptr;
  s->OldBitmap = static_cast<HBITMAP>(SelectObject(s->Context, s->Bitmap));
  SetUpMode(*s, mode);
  return s;
}

SurfacePtr CreateSurfaceFromResource(const char *name, uint8_t mode) {
  auto s = std::make_unique<ImageSurface>();
  ++g_liveSurfaces;
  {
    TScreenDC screen;
    s->Context = CreateCompatibleDC(screen.dc);
  }
  s->Bitmap = LoadBitmapA(GetModuleHandleA(nullptr), name);
  if (!s->Context || !s->Bitmap) return nullptr;
  s->OldBitmap = static_cast<HBITMAP>(SelectObject(s->Context, s->Bitmap));
  SetUpMode(*s, mode);
  return s;
}

void DrawSurface(const ImageSurface &s, HDC dest, int x, int y) {
  DrawSurfacePart(s, dest, x, y, 0, 0, s.Width - 1, s.Height - 1);
}

void DrawSurfacePart(const ImageSurface &s, HDC dest, int x, int y, int left, int top, int right,
                     int bottom) {
  const int w = right - left + 1, h = bottom - top + 1;
  if (w <= 0 || h <= 0) return;
  if (!s.MaskContext) {
    BitBlt(dest, x, y, w, h, s.Context, left, top, SRCCOPY);
    return;
  }
  HDC tmpDC = CreateCompatibleDC(s.Context);
  HBITMAP tmp = CreateCompatibleBitmap(s.Context, w, h);
  HGDIOBJ old = SelectObject(tmpDC, tmp);
  // src ^ dest, kept only where the mask is white, then ^ dest again: the surface replaces the
  // destination exactly where it is opaque.
  BitBlt(tmpDC, 0, 0, w, h, s.Context, left, top, SRCCOPY);
  BitBlt(tmpDC, 0, 0, w, h, dest, x, y, SRCINVERT);
  SetTextColor(tmpDC, RGB(0, 0, 0));
  SetBkColor(tmpDC, RGB(255, 255, 255));
  BitBlt(tmpDC, 0, 0, w, h, s.MaskContext, left, top, SRCAND);
  BitBlt(dest, x, y, w, h, tmpDC, 0, 0, SRCINVERT);
  SelectObject(tmpDC, old);
  DeleteObject(tmp);
  DeleteDC(tmpDC);
}

void ClearMask(ImageSurface &s) {
  CreateMaskPair(s);
  PatBlt(s.MaskContext, 0, 0, s.Width, s.Height, BLACKNESS);
}

void BuildKeyMask(ImageSurface &s, HDC source, int dx, int dy, COLORREF key) {
  CreateMaskPair(s);
  if (s.Width <= 0 || s.Height <= 0 || !s.MaskBits) return;
  // The source bitmap is read while out of its context.
  TPlaceholder sourceHolder;
  HGDIOBJ src = SelectObject(source, sourceHolder.Bitmap);
  BITMAP sbm{};
  GetObjectA(src, sizeof sbm, &sbm);
  const int srcW = sbm.bmWidth, srcH = sbm.bmHeight;
  const int srcStride = (srcW * 3 + 3) / 4 * 4;
  std::vector<uint8_t> pixels(size_t(srcStride) * std::max(0, srcH));
  bool haveSource = false;
  if (srcW > 0 && srcH > 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = srcW;
    info.bmiHeader.biHeight = -srcH;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    TScreenDC screen;
    haveSource = GetDIBits(screen.dc, static_cast<HBITMAP>(src), 0, srcH, pixels.data(), &info,
                           DIB_RGB_COLORS) > 0;
  }
  SelectObject(source, src);

  GdiFlush();
  for (int y = 0; y < s.Height; ++y) {
    uint8_t *mrow = s.MaskBits + size_t(y) * s.MaskStride;
    std::fill_n(mrow, s.MaskStride, 0);
    const int sy = dy + y;
    if (!haveSource || sy < 0 || sy >= srcH) continue;
    const uint8_t *srow = pixels.data() + size_t(sy) * srcStride;
    for (int x = 0; x < s.Width; ++x) {
      const int sx = dx + x;
      if (sx < 0 || sx >= srcW) continue;
      if (!NearKey(srow + sx * 3, key)) mrow[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }
}

bool ReadMaskBits(const ImageSurface &s, TMaskBits &out) {
  out = {};
  if (!s.MaskBits || s.Width <= 0 || s.Height <= 0) return false;
  GdiFlush();  // drawing into the mask may still be batched
  out.Width = s.Width;
  out.Height = s.Height;
  out.Stride = s.MaskStride;
  out.Bits.assign(s.MaskBits, s.MaskBits + size_t(s.MaskStride) * s.Height);
  return true;
}

TRegionBuilder::TRegionBuilder()
    : runs_([this](const std::vector<imgcore::TRect> &rects, const imgcore::TRect &bounds) {
        AddBatch(rects, bounds);
      }) {}

TRegionBuilder::~TRegionBuilder() {
  if (result_) DeleteObject(result_);
}

void TRegionBuilder::AddMaskRow(const uint8_t *row, int from, int to, int y, int ox, int oy) {
  runs_.AddMaskRow(row, from, to, y, ox, oy);
}

void TRegionBuilder::AddRect(int left, int top, int right, int bottom) {
  runs_.Add({left, top, right, bottom});
}

HRGN TRegionBuilder::Finish() {
  runs_.Finish();
  HRGN result = result_ ? result_ : CreateRectRgn(0, 0, 0, 0);
  result_ = nullptr;
  return result;
}

void TRegionBuilder::AddBatch(const std::vector<imgcore::TRect> &rects, const imgcore::TRect &bounds) {
  buffer_.assign(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT), 0);
  auto *data = reinterpret_cast<RGNDATA *>(buffer_.data());
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  data->rdh.rcBound = RECT{bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
  auto *out = reinterpret_cast<RECT *>(data->Buffer);
  for (size_t i = 0; i < rects.size(); ++i)
    out[i] = RECT{rects[i].Left, rects[i].Top, rects[i].Right, rects[i].Bottom};
  HRGN batch = ExtCreateRegion(nullptr, static_cast<DWORD>(buffer_.size()), data);
  if (!batch) return;
  if (!result_) {
    result_ = batch;
  } else {
    CombineRgn(result_, result_, batch, RGN_OR);
    DeleteObject(batch);
  }
}

namespace {

// Clips (sx, sy, w, h) to the surface; false when nothing is left.
bool ClipSource(int surfaceW, int surfaceH, int &sx, int &sy, int &w, int &h) {
  if (sx < 0) {
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    h += sy;
    sy = 0;
  }
  w = std::min(w, surfaceW - sx);
  h = std::min(h, surfaceH - sy);
  return w > 0 && h > 0;
}

}  // namespace

HRGN RegionFromMask(const ImageSurface &s, int sx, int sy, int w, int h, int ox, int oy) {
  if (!ClipSource(s.Width, s.Height, sx, sy, w, h)) return CreateRectRgn(0, 0, 0, 0);
  if (!s.MaskContext || !s.MaskBits) return CreateRectRgn(sx + ox, sy + oy, sx + w + ox, sy + h + oy);
  GdiFlush();  // drawing into the mask may still be batched
  TRegionBuilder builder;
  for (int y = sy; y < sy + h; ++y)
    builder.AddMaskRow(s.MaskBits + size_t(y) * s.MaskStride, sx, sx + w, y, ox, oy);
  return builder.Finish();
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int width) {
  HPEN pen = CreatePen(PS_SOLID, width, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawFrame(HDC dc, int left, int top, int right, int bottom, COLORREF colour, int thickness) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i < thickness && left + i <= right - i && top + i <= bottom - i; ++i) {
    const POINT pts[5] = {{left + i, top + i}, {right - i, top + i}, {right - i, bottom - i},
                          {left + i, bottom - i}, {left + i, top + i}};
    Polyline(dc, pts, 5);
    // A line leaves out its last point; a one-pixel frame would otherwise stay empty.
    SetPixelV(dc, left + i, top + i, colour);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, left, top, right + 1, bottom + 1);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// ---- text ----

namespace {

// The screen's context with a font selected, for a run of measurements.
class TMeasurer {
 public:
  TMeasurer(HFONT font, UINT flags) : flags_(flags) {
    old_ = SelectObject(screen_.dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  }
  ~TMeasurer() { SelectObject(screen_.dc, old_); }
  SIZE Measure(std::string_view text) const {
    if (text.empty()) return SIZE{0, 0};
    RECT rc{0, 0, 0, 0};
    DrawTextA(screen_.dc, text.data(), static_cast<int>(text.size()), &rc, DT_CALCRECT | flags_);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
  }

 private:
  TScreenDC screen_;
  UINT flags_;
  HGDIOBJ old_;
};

}  // namespace

SIZE MeasureText(const std::string &text, HFONT font, UINT flags) {
  return TMeasurer(font, flags).Measure(text);
}

int WrapTextToWidth(std::string &text, HFONT font, int width, UINT flags) {
  TMeasurer m(font, flags);
  text = imgcore::WrapLines(text, width, [&m](std::string_view line) { return m.Measure(line).cx; });
  return m.Measure(text).cx;
}

int FitTextToHeight(std::string &text, HFONT font, int maxHeight, bool skipLeadingBlankLines,
                    UINT flags) {
  TMeasurer m(font, flags);
  return imgcore::FitLines(text, maxHeight, skipLeadingBlankLines,
                           [&m](std::string_view t) { return m.Measure(t).cy; });
}

void DrawEmbossedText(HDC dc, int x, int y, HFONT font, COLORREF face, COLORREF highlight,
                      COLORREF shadow, const std::string &text, UINT flags) {
  if (text.empty()) return;
  struct TPass {
    int dx, dy;
    COLORREF colour;
  };
  const TPass passes[9] = {{2, 2, shadow}, {2, 1, shadow},    {2, 0, shadow},
                           {1, 2, shadow}, {0, 2, shadow},    {0, 0, highlight},
                           {1, 0, highlight}, {0, 1, highlight}, {1, 1, face}};
  HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = GetTextColor(dc);
  for (const TPass &p : passes) {
    SetTextColor(dc, p.colour);
    RECT rc{x + p.dx, y + p.dy, x + p.dx + 32767, y + p.dy + 32767};
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rc, flags | DT_NOCLIP);
  }
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}
