/*
 * Turns a clip's bitmap or metafile bytes into a scaled-down opaque surface and fills a fixed-size
 * preview record from it. BuildPreviewFromBricks tries the preferred source first and falls back
 * to the other one when the first yields no surface. Each builder checks its bytes with imgcore
 * before any GDI call, sizes the surface with FitPreviewSize, and writes the source facts only
 * when it succeeds. WritePreviewRecord runs this in bounded mode, copies the facts into the record
 * head, and then reads the surface's pixels back as bottom-up 24-bit rows placed after the header.
 */
#include "pictures/imgmngr_preview.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "common/QLProtocol.h"

namespace {

// These are the clipboard format numbers of CF_DIB and CF_ENHMETAFILE; they are stored as
// SourceKind and compared with preferFormat.
constexpr uint32_t FormatDib = 8, FormatEmf = 14;

}  // namespace

SurfacePtr BuildBitmapPreview(const uint8_t *dib, size_t size, TPreviewMode mode,
                              TPreviewFacts *facts) {
  // CheckDib fills info with the parsed header and BitsOffset, the position of the first pixel row
  // within dib.
  imgcore::TDibInfo info;
  // A clipboard bitmap comes from any program: nothing reaches GDI unless it lies in the brick.
  if (imgcore::CheckDib(dib, size, info) != imgcore::TDibCheck::Ok) return nullptr;
  const imgcore::TDibHeader &h = info.Header;
  const imgcore::TSize fit = imgcore::FitPreviewSize(mode, h.Width, h.Height);
  SurfacePtr s = CreateSurface(fit.W, fit.H, SurfaceOpaque);
  if (!s) return nullptr;
  // HALFTONE averages source pixels when shrinking, and it needs the brush origin reset right
  // after it is set.
  SetStretchBltMode(s->Context, HALFTONE);
  SetBrushOrgEx(s->Context, 0, 0, nullptr);
  // The brick starts with its header and colours, so dib itself serves as the BITMAPINFO; the
  // return value is the number of scan lines drawn.
  const int lines = StretchDIBits(s->Context, 0, 0, fit.W, fit.H, 0, 0, h.Width, h.Height,
                                  dib + info.BitsOffset, reinterpret_cast<const BITMAPINFO *>(dib),
                                  DIB_RGB_COLORS, SRCCOPY);
  // Returning here drops s, so a failed draw yields no surface and leaves facts untouched.
  if (lines == 0 || lines == static_cast<int>(GDI_ERROR)) return nullptr;
  if (facts) {
    facts->SourceKind = FormatDib;
    facts->SourceWidth = h.Width;
    facts->SourceHeight = h.Height;
    // The physical size comes from the pixel count together with the surface DC's size in
    // millimetres and in pixels.
    facts->WidthMicrons = imgcore::MicronsOf(h.Width, GetDeviceCaps(s->Context, HORZSIZE),
                                             GetDeviceCaps(s->Context, HORZRES));
    facts->HeightMicrons = imgcore::MicronsOf(h.Height, GetDeviceCaps(s->Context, VERTSIZE),
                                              GetDeviceCaps(s->Context, VERTRES));
  }
  return s;
}

SurfacePtr BuildMetafilePreview(const uint8_t *emf, size_t size, TPreviewMode mode,
                                TPreviewFacts *facts, COLORREF background) {
  imgcore::TEmfHeader eh;
  if (imgcore::CheckEmf(emf, size, eh) != imgcore::TEmfCheck::Ok) return nullptr;
  // The subtraction is done in 64 bits so that extreme bounds cannot overflow. For example, left
  // -2000000000 and right 2000000000 give 4000000000, which the next check rejects.
  const int64_t W = int64_t(eh.BoundsRight) - eh.BoundsLeft;
  const int64_t H = int64_t(eh.BoundsBottom) - eh.BoundsTop;
  if (W > INT32_MAX || H > INT32_MAX) return nullptr;
  HENHMETAFILE mf = SetEnhMetaFileBits(eh.Bytes, emf);
  if (!mf) return nullptr;
  const imgcore::TSize fit = imgcore::FitPreviewSize(mode, W, H);
  SurfacePtr s = CreateSurface(fit.W, fit.H, SurfaceOpaque);
  if (s) {
    // The background is filled first so that areas the metafile does not paint still get a known
    // colour.
    FillBox(s->Context, 0, 0, fit.W - 1, fit.H - 1, background);
    const RECT frame{0, 0, fit.W - 1, fit.H - 1};
    PlayEnhMetaFile(s->Context, mf, &frame);
    if (facts) {
      facts->SourceKind = FormatEmf;
      // Empty or inverted bounds are reported as 1 rather than 0 or a negative size.
      facts->SourceWidth = static_cast<int32_t>(std::max<int64_t>(1, W));
      facts->SourceHeight = static_cast<int32_t>(std::max<int64_t>(1, H));
      facts->WidthMicrons = imgcore::MicronsOf(facts->SourceWidth, eh.DeviceMillimetresX, eh.DevicePixelsX);
      facts->HeightMicrons = imgcore::MicronsOf(facts->SourceHeight, eh.DeviceMillimetresY, eh.DevicePixelsY);
    }
  }
  // The metafile handle is deleted on both paths, whether or not a surface was made.
  DeleteEnhMetaFile(mf);
  return s;
}

SurfacePtr BuildPreviewFromBricks(const TPictureBricks &bricks, uint32_t preferFormat,
                                  TPreviewMode mode, TPreviewFacts *facts, COLORREF background) {
  SurfacePtr s;
  // Whichever builder succeeds is the one that writes facts.
  if (preferFormat == FormatDib) {
    s = BuildBitmapPreview(bricks.Dib, bricks.DibSize, mode, facts);
    if (!s) s = BuildMetafilePreview(bricks.Emf, bricks.EmfSize, mode, facts, background);
  } else {
    s = BuildMetafilePreview(bricks.Emf, bricks.EmfSize, mode, facts, background);
    if (!s) s = BuildBitmapPreview(bricks.Dib, bricks.DibSize, mode, facts);
  }
  return s;
}

bool WritePreviewRecord(const TPictureBricks &bricks, uint32_t preferFormat, COLORREF background,
                        void *buffer, size_t bufferSize) {
  if (!buffer || bufferSize < PreviewRecordSize) return false;
  TPreviewFacts facts;
  SurfacePtr s = BuildPreviewFromBricks(bricks, preferFormat, TPreviewMode::Bounded, &facts, background);
  if (!s) return false;
  // Fields are copied by byte offset, so the caller's buffer needs no alignment.
  auto *out = static_cast<uint8_t *>(buffer);
  // The reserved field is left as the buffer holds it.
  std::memcpy(out + offsetof(TPreviewRecordHead, SourceKind), &facts.SourceKind, 4);
  std::memcpy(out + offsetof(TPreviewRecordHead, SourceWidth), &facts.SourceWidth, 4);
  std::memcpy(out + offsetof(TPreviewRecordHead, SourceHeight), &facts.SourceHeight, 4);
  std::memcpy(out + offsetof(TPreviewRecordHead, WidthMicrons), &facts.WidthMicrons, 8);
  std::memcpy(out + offsetof(TPreviewRecordHead, HeightMicrons), &facts.HeightMicrons, 8);

  // The surface's bitmap is swapped out of its DC because GetDIBits needs a bitmap that is not
  // selected into any DC.
  HBITMAP placeholder = CreateBitmap(1, 1, 1, 1, nullptr);
  HGDIOBJ bitmap = SelectObject(s->Context, placeholder);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  HDC screen = GetDC(nullptr);
  // With null bits and a zero line count, GetDIBits only fills the header with the bitmap's size
  // and format.
  bool ok = GetDIBits(screen, static_cast<HBITMAP>(bitmap), 0, 0, nullptr, &info, DIB_RGB_COLORS) != 0;
  if (ok) {
    BITMAPINFOHEADER &h = info.bmiHeader;
    h.biHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;  // bottom-up rows
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    // The row byte count from DibStride decides, together with the height, whether header and rows
    // fit in the preview area.
    const uint64_t stride = imgcore::DibStride(h.biWidth, 24);
    // When they do not fit, ok keeps the result of the first query, so the record holds the facts
    // only.
    if (h.biWidth > 0 && h.biHeight > 0 &&
        sizeof h + stride * uint64_t(h.biHeight) <= PreviewAreaSize) {
      std::memcpy(out + offsetof(TPreviewRecordHead, Header), &h, sizeof h);
      // The header is passed as a separate copy, so the header already written to the record is
      // not touched by this call.
      BITMAPINFO rows = info;
      ok = GetDIBits(screen, static_cast<HBITMAP>(bitmap), 0, h.biHeight, out + PreviewPixelsOffset,
                     &rows, DIB_RGB_COLORS) == h.biHeight;
    }
  }
  ReleaseDC(nullptr, screen);
  // The surface's bitmap is put back before the placeholder is deleted, because a bitmap that is
  // still selected would not be deleted.
  SelectObject(s->Context, bitmap);
  DeleteObject(placeholder);
  return ok;
}
