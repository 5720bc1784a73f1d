#include "pictures/imgmngr.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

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

// The DrawText flags whose output the quick paths below reproduce line by line.
constexpr UINT LineByLineFlags = DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;

bool SingleByteCodePage() {
  static const bool single = [] {
    CPINFO info{};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
  }();
  return single;
}

// True when DrawText would simply put the text's lines one under the other: nothing that it
// treats specially (a tab, a CR that is not part of CR LF, a prefix '&') and one byte per
// character.
bool PlainLines(std::string_view text, UINT flags) {
  if ((flags & ~LineByLineFlags) != 0 || !SingleByteCodePage()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t' || (c == '&' && !(flags & DT_NOPREFIX))) return false;
    if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
  }
  return true;
}

// The text in the characters DrawTextA would draw (the system code page).
std::wstring Widen(std::string_view text) {
  std::wstring out(text.size(), L'\0');
  if (text.empty()) return out;
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// Lines DrawText puts a plain text on: a final line break starts none.
int PlainLineCount(std::string_view text) {
  if (text.empty()) return 0;
  return static_cast<int>(std::count(text.begin(), text.end(), '\n') + (text.back() == '\n' ? 0 : 1));
}

// The lines of a plain text (CR LF or LF ends a line), as offsets into it.
std::vector<std::string_view> SplitPlainLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    const size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
}

// Advance widths of the 256 characters of the system code page in a font, read once per font
// from one measurement of all of them: a line's prefix widths are then running sums. The pop-up
// measures the same font at every show.
struct TCharWidths {
  LOGFONTA Font{};
  int Width[256] = {};
};

bool CharWidths(HDC dc, HFONT font, TCharWidths &out) {
  static thread_local std::vector<TCharWidths> known;
  LOGFONTA lf{};
  if (!font || GetObjectA(font, sizeof lf, &lf) != sizeof lf) return false;
  for (const TCharWidths &w : known) {
    if (std::memcmp(&w.Font, &lf, sizeof lf) == 0) {
      out = w;
      return true;
    }
  }
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  const std::wstring wide = Widen(all);
  if (wide.size() != all.size()) return false;
  std::vector<int> ends(wide.size());
  int fit = 0;
  SIZE size{};
  if (!GetTextExtentExPointW(dc, wide.data(), static_cast<int>(wide.size()), INT_MAX, &fit, ends.data(), &size) ||
      fit != static_cast<int>(wide.size()))
    return false;
  out.Font = lf;
  for (int i = 0; i < 256; ++i) out.Width[i] = ends[i] - (i ? ends[i - 1] : 0);
  if (known.size() >= 8) known.erase(known.begin());
  known.push_back(out);
  return true;
}

// The screen's context with a font selected, for a run of measurements.
class TMeasurer {
 public:
  TMeasurer(HFONT font, UINT flags) : flags_(flags) {
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    old_ = SelectObject(screen_.dc, font);
    haveWidths_ = SingleByteCodePage() && CharWidths(screen_.dc, font, widths_);
  }
  ~TMeasurer() { SelectObject(screen_.dc, old_); }
  SIZE Measure(std::string_view text) const {
    if (text.empty()) return SIZE{0, 0};
    RECT rc{0, 0, 0, 0};
    DrawTextA(screen_.dc, text.data(), static_cast<int>(text.size()), &rc, DT_CALCRECT | flags_);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
  }
  // The width of every prefix of a plain line.
  bool Prefixes(std::string_view line, std::vector<int> &ends) {
    if (!PlainLines(line, flags_)) return false;
    if (haveWidths_) {
      ends.resize(line.size());
      int sum = 0;
      for (size_t i = 0; i < line.size(); ++i) ends[i] = sum += widths_.Width[static_cast<unsigned char>(line[i])];
      return true;
    }
    const std::wstring wide = Widen(line);
    if (wide.size() != line.size()) return false;
    ends.assign(line.size(), 0);
    if (line.empty()) return true;
    int fit = 0;
    SIZE size{};
    return GetTextExtentExPointW(screen_.dc, wide.data(), static_cast<int>(wide.size()), INT_MAX, &fit,
                                 ends.data(), &size) &&
           fit == static_cast<int>(wide.size());
  }
  // A plain text is as tall as its lines (a final line break starts none); others are measured
  // by DrawText.
  int Height(std::string_view text) {
    if (text.empty()) return 0;
    if (!PlainLines(text, flags_)) return Measure(text).cy;
    return PlainLineCount(text) * LineHeight();
  }
  int LineHeight() {
    if (lineHeight_ < 0) {
      TEXTMETRICA tm{};
      lineHeight_ = GetTextMetricsA(screen_.dc, &tm) ? tm.tmHeight : 0;
    }
    return lineHeight_;
  }

 private:
  TScreenDC screen_;
  UINT flags_;
  HGDIOBJ old_;
  TCharWidths widths_;
  bool haveWidths_ = false;
  int lineHeight_ = -1;
};

}  // namespace

SIZE MeasureText(const std::string &text, HFONT font, UINT flags) {
  return TMeasurer(font, flags).Measure(text);
}

int WrapTextToWidth(std::string &text, HFONT font, int width, UINT flags) {
  TMeasurer m(font, flags);
  // Each line is measured once, its prefixes from that; only lines DrawText would treat
  // specially are measured piece by piece.
  const imgcore::TWrapped wrapped = imgcore::WrapLinesMeasured(
      text, width, [&m](std::string_view line) { return m.Measure(line).cx; },
      [&m](std::string_view line, std::vector<int> &ends) { return m.Prefixes(line, ends); });
  text = wrapped.Text;
  return wrapped.WidthKnown ? wrapped.Width : m.Measure(text).cx;
}

int FitTextToHeight(std::string &text, HFONT font, int maxHeight, bool skipLeadingBlankLines,
                    UINT flags) {
  TMeasurer m(font, flags);
  return imgcore::FitLines(text, maxHeight, skipLeadingBlankLines,
                           [&m](std::string_view t) { return m.Height(t); });
}

namespace {

struct TEmbossPass {
  int Dx, Dy;
  int Colour;  // 0 shadow, 1 highlight, 2 face
};
// Drawn in this order, each over the ones before.
constexpr TEmbossPass EmbossPasses[9] = {{2, 2, 0}, {2, 1, 0}, {2, 0, 0}, {1, 2, 0}, {0, 2, 0},
                                         {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 2}};

void DrawPasses(HDC dc, int x, int y, const COLORREF colours[3], const std::string &text, UINT flags) {
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = GetTextColor(dc);
  for (const TEmbossPass &p : EmbossPasses) {
    SetTextColor(dc, colours[p.Colour]);
    RECT rc{x + p.Dx, y + p.Dy, x + p.Dx + 32767, y + p.Dy + 32767};
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rc, flags | DT_NOCLIP);
  }
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

// Draws the text once at (x, y) in the context's current colour and font, as DrawText would.
void DrawOnce(HDC dc, int x, int y, const std::string &text, UINT flags) {
  if (!PlainLines(text, flags)) {
    RECT rc{x, y, x + 32767, y + 32767};
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rc, flags | DT_NOCLIP);
    return;
  }
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  for (std::string_view line : SplitPlainLines(text)) {
    if (!line.empty()) {
      const std::wstring wide = Widen(line);
      ExtTextOutW(dc, x, y, 0, nullptr, wide.data(), static_cast<UINT>(wide.size()), nullptr);
    }
    y += tm.tmHeight;
  }
}

// A memory context with a top-down DIB section selected.
struct TDibContext {
  HDC Dc = nullptr;
  HBITMAP Bitmap = nullptr;
  HGDIOBJ Old = nullptr;
  void *Bits = nullptr;
  TDibContext(int width, int height, int bitCount) {
    struct {
      BITMAPINFOHEADER Header;
      RGBQUAD Colours[2];
    } info{};
    info.Header.biSize = sizeof info.Header;
    info.Header.biWidth = width;
    info.Header.biHeight = -height;
    info.Header.biPlanes = 1;
    info.Header.biBitCount = static_cast<WORD>(bitCount);
    info.Header.biCompression = BI_RGB;
    info.Colours[1] = RGBQUAD{255, 255, 255, 0};
    Dc = CreateCompatibleDC(nullptr);
    if (Dc) Bitmap = CreateDIBSection(Dc, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &Bits, nullptr, 0);
    if (Bitmap) Old = SelectObject(Dc, Bitmap);
  }
  ~TDibContext() {
    if (Old) SelectObject(Dc, Old);
    if (Bitmap) DeleteObject(Bitmap);
    if (Dc) DeleteDC(Dc);
  }
  bool Ok() const { return Bits != nullptr; }
};

// Colour depth and size of the bitmap a memory context draws into; 0 for other contexts.
int TargetDepth(HDC dc, SIZE &size) {
  if (GetObjectType(dc) != OBJ_MEMDC) return 0;
  BITMAP bm{};
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return 0;
  size = SIZE{bm.bmWidth, bm.bmHeight};
  return bm.bmBitsPixel;
}

// Surfaces and planes of the composition, kept between calls: the pop-up draws at every
// selection step, and fresh megabytes would cost their page faults each time.
struct TComposeBuffers {
  std::unique_ptr<TDibContext> Ink, Canvas;
  int Width = 0, Height = 0;  // Width a multiple of 8: rows are worked on 8 pixels at a time
  std::vector<uint16_t> KeepDark, KeepLight;
  std::vector<uint8_t> Inked;
  bool Fit(int w, int h) {
    if (!Ink || !Canvas || w > Width || h > Height) {
      Ink.reset();
      Canvas.reset();
      Width = (std::max(w, Width) + 7) / 8 * 8;
      Height = std::max(h, Height);
      Ink = std::make_unique<TDibContext>(Width, Height, 32);
      Canvas = std::make_unique<TDibContext>(Width, Height, 32);
      if (!Ink->Ok() || !Canvas->Ok()) {
        Ink.reset();
        Canvas.reset();
        Width = Height = 0;
        return false;
      }
    }
    return true;
  }
};

bool HaveSse2() {
  static const bool have = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
  return have;
}

// Eight 16-bit lanes of a * b / 255, rounded (a, b <= 255).
__attribute__((target("sse2"))) inline __m128i Mul255x8(__m128i a, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Eight pixels' channel moved toward a text colour: a darker text leaves keepDark / 255 of the
// distance, a lighter one keepLight / 255 (smoothing weighs the two differently).
__attribute__((target("sse2"))) inline __m128i Toward8(__m128i pixel, __m128i text, __m128i keepDark,
                                                       __m128i keepLight) {
  const __m128i darker = _mm_cmpgt_epi16(pixel, text), lighter = _mm_cmpgt_epi16(text, pixel);
  const __m128i toDark = _mm_add_epi16(text, Mul255x8(_mm_sub_epi16(pixel, text), keepDark));
  const __m128i toLight = _mm_sub_epi16(text, Mul255x8(_mm_sub_epi16(text, pixel), keepLight));
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(darker, toDark), _mm_and_si128(lighter, toLight)),
                      _mm_andnot_si128(_mm_or_si128(darker, lighter), pixel));
}

__attribute__((target("sse2"))) inline __m128i Load8(const uint16_t *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// The kept fractions of one colour's passes multiply.
__attribute__((target("sse2"))) inline __m128i Keep8(const uint16_t *at, const ptrdiff_t *offsets, int count) {
  __m128i k = Load8(at + offsets[0]);
  for (int i = 1; i < count; ++i) k = Mul255x8(k, Load8(at + offsets[i]));
  return k;
}

// The composition proper, eight pixels at a time. ink: the glyphs drawn two pixels right and
// down, so that the pixel (x, y) of the result reads ink (x + 2 - dx, y + 2 - dy) for the pass at
// offset (dx, dy); both surfaces have `stride` pixels a row, the ink h + 2 rows.
__attribute__((target("sse2"), force_align_arg_pointer)) void ComposeRows(
    const uint32_t *ink, uint32_t *pixels, int stride, int w, int h, const COLORREF colours[3],
    std::vector<uint16_t> &keepDark, std::vector<uint16_t> &keepLight, std::vector<uint8_t> &inked) {
  const size_t planeSize = size_t(stride) * (h + 2);
  keepDark.resize(planeSize);
  keepLight.resize(planeSize);
  const __m128i byte = _mm_set1_epi32(0xFF), full = _mm_set1_epi16(255), zero = _mm_setzero_si128();
  // Per pixel of the glyph drawing: green is what a dark text leaves, red what a light one covers.
  // Inked: whether a block of 8 pixels holds any glyph pixel.
  inked.resize(planeSize / 8);
  for (size_t i = 0; i + 8 <= planeSize; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(ink + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(ink + i + 4));
    const __m128i green = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, 8), byte),
                                          _mm_and_si128(_mm_srli_epi32(b, 8), byte));
    const __m128i red = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, 16), byte),
                                        _mm_and_si128(_mm_srli_epi32(b, 16), byte));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(keepDark.data() + i), green);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(keepLight.data() + i), _mm_sub_epi16(full, red));
    inked[i / 8] = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(green, full), _mm_cmpeq_epi16(red, zero))) != 0xFFFF;
  }
  __m128i colour[3][3];  // [shadow, highlight, face][blue, green, red]
  for (int c = 0; c < 3; ++c) {
    colour[c][0] = _mm_set1_epi16(GetBValue(colours[c]));
    colour[c][1] = _mm_set1_epi16(GetGValue(colours[c]));
    colour[c][2] = _mm_set1_epi16(GetRValue(colours[c]));
  }
  const ptrdiff_t s = stride;
  // Offsets of the passes from the pixel in ink coordinates, by colour.
  const ptrdiff_t shadows[5] = {-2 * s - 2, -s - 2, -2, -2 * s - 1, -2 * s};
  const ptrdiff_t highlights[3] = {0, -1, -s};
  const ptrdiff_t face = -s - 1;
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (int y = 0; y < h; ++y) {
    uint32_t *row = pixels + size_t(y) * stride;
    const uint16_t *darkRow = keepDark.data() + size_t(y + 2) * stride + 2;
    const uint16_t *lightRow = keepLight.data() + size_t(y + 2) * stride + 2;
    // The ink blocks a block of 8 pixels reads: columns x .. x + 9 of rows y .. y + 2.
    const uint8_t *in0 = inked.data() + size_t(y) * (stride / 8), *in1 = in0 + stride / 8, *in2 = in1 + stride / 8;
    for (int x = 0; x < w; x += 8) {
      const int block = x / 8;
      if (!(in0[block] | in0[block + 1] | in1[block] | in1[block + 1] | in2[block] | in2[block + 1])) continue;
      const __m128i kd[3] = {Keep8(darkRow + x, shadows, 5), Keep8(darkRow + x, highlights, 3),
                             Load8(darkRow + x + face)};
      const __m128i kl[3] = {Keep8(lightRow + x, shadows, 5), Keep8(lightRow + x, highlights, 3),
                             Load8(lightRow + x + face)};
      bool touches[3];
      for (int g = 0; g < 3; ++g)
        touches[g] = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(kd[g], kl[g]), full)) != 0xFFFF;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x + 4));
      __m128i channel[3];
      for (int c = 0; c < 3; ++c) {
        const int shift = 8 * c;
        channel[c] = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, shift), byte),
                                     _mm_and_si128(_mm_srli_epi32(b, shift), byte));
        for (int g = 0; g < 3; ++g)
          if (touches[g]) channel[c] = Toward8(channel[c], colour[g][c], kd[g], kl[g]);
      }
      __m128i lo = _mm_and_si128(a, alpha), hi = _mm_and_si128(b, alpha);
      for (int c = 0; c < 3; ++c) {
        const int shift = 8 * c;
        lo = _mm_or_si128(lo, _mm_slli_epi32(_mm_unpacklo_epi16(channel[c], zero), shift));
        hi = _mm_or_si128(hi, _mm_slli_epi32(_mm_unpackhi_epi16(channel[c], zero), shift));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i *>(row + x), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(row + x + 4), hi);
    }
  }
}

// The nine passes composed from one drawing of the glyphs into a 32-bit surface: red on green,
// so that red tells how far a light text covers each pixel and green how much of the pixel a dark
// one leaves.
bool DrawComposed(HDC dc, SIZE target, int x, int y, const COLORREF colours[3], const std::string &text,
                  UINT flags) {
  TEXTMETRICA tm{};
  if (!GetTextMetricsA(dc, &tm)) return false;
  int textHeight;
  if (PlainLines(text, flags)) {
    textHeight = PlainLineCount(text) * tm.tmHeight;
  } else {
    RECT rc{0, 0, 0, 0};
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rc, DT_CALCRECT | flags);
    textHeight = rc.bottom - rc.top;
  }
  // Glyphs may reach a little beyond their cells (overhangs); the passes add 2 pixels.
  const int margin = std::max(2, static_cast<int>(tm.tmHeight / 4));
  const int left = std::max(0, x - margin), top = std::max(0, y - margin);
  const int right = target.cx;
  const int bottom = static_cast<int>(std::min<int64_t>(target.cy, int64_t(y) + textHeight + 2 + margin));
  const int w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return true;  // nothing of it lands on the surface

  // Rows are worked on in blocks of 8 pixels, which may read 2 ink pixels past the last block.
  static thread_local TComposeBuffers buffers;
  if (!buffers.Fit((w + 7) / 8 * 8 + 2, h + 2)) return false;
  TDibContext &ink = *buffers.Ink, &canvas = *buffers.Canvas;
  const int stride = buffers.Width;
  GdiFlush();
  auto *inkBits = static_cast<uint32_t *>(ink.Bits);
  for (int row = 0; row < h + 2; ++row) std::fill_n(inkBits + size_t(row) * stride, stride, 0x0000FF00u);
  HGDIOBJ oldFont = SelectObject(ink.Dc, GetCurrentObject(dc, OBJ_FONT));
  SetBkMode(ink.Dc, TRANSPARENT);
  SetTextColor(ink.Dc, RGB(255, 0, 0));
  DrawOnce(ink.Dc, x - left + 2, y - top + 2, text, flags);
  SelectObject(ink.Dc, oldFont);
  if (!BitBlt(canvas.Dc, 0, 0, w, h, dc, left, top, SRCCOPY)) return false;
  GdiFlush();
  ComposeRows(inkBits, static_cast<uint32_t *>(canvas.Bits), stride, w, h, colours, buffers.KeepDark,
              buffers.KeepLight, buffers.Inked);
  return BitBlt(dc, left, top, w, h, canvas.Dc, 0, 0, SRCCOPY) != FALSE;
}

// On a monochrome surface glyphs are not smoothed, and in a single colour the nine passes are
// the glyphs' union over the offsets: drawn once, then combined nine times.
bool DrawMonoUnion(HDC dc, SIZE target, int x, int y, COLORREF colour, const std::string &text, UINT flags) {
  const bool white = colour == RGB(255, 255, 255);
  if (!white && colour != RGB(0, 0, 0)) return false;
  TEXTMETRICA tm{};
  if (!GetTextMetricsA(dc, &tm)) return false;
  RECT rc{0, 0, 0, 0};
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rc, DT_CALCRECT | flags);
  const int margin = std::max(2, static_cast<int>(tm.tmHeight / 4));
  const int left = std::max(0, x - margin), top = std::max(0, y - margin);
  const int right = target.cx, bottom = static_cast<int>(std::min<int64_t>(target.cy, int64_t(y) + rc.bottom + margin));
  const int w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return true;
  TDibContext ink(w, h, 1);
  if (!ink.Ok()) return false;
  PatBlt(ink.Dc, 0, 0, w, h, BLACKNESS);
  HGDIOBJ oldFont = SelectObject(ink.Dc, GetCurrentObject(dc, OBJ_FONT));
  SetBkMode(ink.Dc, TRANSPARENT);
  SetTextColor(ink.Dc, RGB(255, 255, 255));
  DrawOnce(ink.Dc, x - left, y - top, text, flags);
  SelectObject(ink.Dc, oldFont);
  // White glyphs: OR them in; black glyphs: clear where they are.
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0)), oldBack = SetBkColor(dc, RGB(255, 255, 255));
  bool ok = true;
  for (const TEmbossPass &p : EmbossPasses)
    ok &= BitBlt(dc, left + p.Dx, top + p.Dy, w, h, ink.Dc, 0, 0, white ? SRCPAINT : 0x00220326 /* DSna */) != FALSE;
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  return ok;
}

}  // namespace

void DrawEmbossedText(HDC dc, int x, int y, HFONT font, COLORREF face, COLORREF highlight,
                      COLORREF shadow, const std::string &text, UINT flags) {
  if (text.empty()) return;
  const COLORREF colours[3] = {shadow, highlight, face};
  HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  // Drawing the glyphs nine times is what makes a long text slow: where the surface allows,
  // they are drawn once and the passes composed from that.
  SIZE target{};
  // The glyphs are drawn elsewhere: only a plainly set up context gets them alike.
  const bool plainContext = GetMapMode(dc) == MM_TEXT && GetTextAlign(dc) == (TA_LEFT | TA_TOP | TA_NOUPDATECP) &&
                            GetTextCharacterExtra(dc) == 0;
  const int depth = plainContext ? TargetDepth(dc, target) : 0;
  bool done = false;
  if ((depth == 32 || depth == 24) && HaveSse2()) done = DrawComposed(dc, target, x, y, colours, text, flags);
  else if (depth == 1 && face == highlight && face == shadow) done = DrawMonoUnion(dc, target, x, y, face, text, flags);
  if (!done) DrawPasses(dc, x, y, colours, text, flags);
  SelectObject(dc, oldFont);
}
