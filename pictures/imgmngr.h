// Off-screen drawing surfaces with colour-key masks, window regions cut from masks, simple
// drawing, and the text layout routines of the pop-up window.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictures/imgmngr_core.h"

// Drawing modes: 1 opaque copy; 2 transparent where black; 10 transparent where the colour of
// the bottom-left pixel is.
inline constexpr uint8_t SurfaceOpaque = 1;
inline constexpr uint8_t SurfaceKeyBlack = 2;
inline constexpr uint8_t SurfaceKeyCorner = 10;

class ImageSurface {
 public:
  ImageSurface() = default;
  ImageSurface(const ImageSurface &) = delete;
  ImageSurface &operator=(const ImageSurface &) = delete;
  virtual ~ImageSurface();

  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t Mode = SurfaceOpaque;
  HBITMAP Bitmap = nullptr;
  HDC Context = nullptr;
  HDC MaskContext = nullptr;
  HBITMAP MaskBitmap = nullptr;
  HBITMAP OldBitmap = nullptr;
  HBITMAP OldMaskBitmap = nullptr;
  // The mask is a 1-bit DIB section, top row first, so that its rows can be read without a copy.
  uint8_t *MaskBits = nullptr;
  int MaskStride = 0;
};

using SurfacePtr = std::unique_ptr<ImageSurface>;

// Number of surfaces alive in this process (leak checks).
int LiveSurfaceCount();

SurfacePtr CreateSurface(int width, int height, uint8_t mode);
// Loads a bitmap resource of this program by name; nullptr when there is none.
SurfacePtr CreateSurfaceFromResource(const char *name, uint8_t mode);
inline void DestroySurface(SurfacePtr &surface) { surface.reset(); }

void DrawSurface(const ImageSurface &s, HDC dest, int x, int y);
// Source rectangle inclusive.
void DrawSurfacePart(const ImageSurface &s, HDC dest, int x, int y, int left, int top, int right,
                     int bottom);
void ClearMask(ImageSurface &s);
void BuildKeyMask(ImageSurface &s, HDC source, int dx, int dy, COLORREF key);
// A new region; the caller owns it.
HRGN RegionFromMask(const ImageSurface &s, int sx, int sy, int w, int h, int ox, int oy);

// The mask's rows read once, top row first, for building many row regions without GDI reads.
struct TMaskBits {
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  std::vector<uint8_t> Bits;
};
bool ReadMaskBits(const ImageSurface &s, TMaskBits &out);

// Builds one region from mask rows: runs merge down rows and reach GDI in batches of 512.
class TRegionBuilder {
 public:
  TRegionBuilder();
  ~TRegionBuilder();
  TRegionBuilder(const TRegionBuilder &) = delete;
  TRegionBuilder &operator=(const TRegionBuilder &) = delete;
  // The white runs of one 1-bit row (most significant bit first) in columns [from, to), as row
  // y shifted by (ox, oy).
  void AddMaskRow(const uint8_t *row, int from, int to, int y, int ox, int oy);
  void AddRect(int left, int top, int right, int bottom);
  // The region; the caller owns it. Empty when nothing was added.
  HRGN Finish();

 private:
  void AddBatch(const std::vector<imgcore::TRect> &rects, const imgcore::TRect &bounds);
  imgcore::TRegionRuns runs_;
  HRGN result_ = nullptr;
  std::vector<uint8_t> buffer_;
};

void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int width);
void DrawFrame(HDC dc, int left, int top, int right, int bottom, COLORREF colour, int thickness);
// Inclusive rectangle, outline included.
void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour);

// ---- text ----

// DrawText measuring flags: DT_EXPANDTABS always; the pop-up adds DT_NOPREFIX | DT_EDITCONTROL.
inline constexpr UINT PopupTextFlags = DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;

SIZE MeasureText(const std::string &text, HFONT font, UINT flags = PopupTextFlags);
// Wraps lines wider than width; returns the width of the wrapped text.
int WrapTextToWidth(std::string &text, HFONT font, int width, UINT flags = PopupTextFlags);
int FitTextToHeight(std::string &text, HFONT font, int maxHeight, bool skipLeadingBlankLines,
                    UINT flags = PopupTextFlags);
void DrawEmbossedText(HDC dc, int x, int y, HFONT font, COLORREF face, COLORREF highlight,
                      COLORREF shadow, const std::string &text, UINT flags = PopupTextFlags);
