// Picture and text-layout logic without windows.h: bitmap and metafile header checks over plain
// byte spans, preview sizing, mask-row region runs and text wrapping with a measuring callback.
// Kept free of the platform so that it can also be built natively and fuzzed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/routines_text.h"

namespace imgcore {

enum class TPreviewMode { Box, Bounded };

inline constexpr int BoxMaxWidth = 250;
inline constexpr int BoxMaxHeight = 200;
inline constexpr int64_t BoundedMaxPixels = 87381;

struct TSize {
  int W = 0;
  int H = 0;
  bool operator==(const TSize &) const = default;
};

// Nearest integer, halves to even.
int64_t RoundHalfEven(double v);

// Preview size for a source of W x H; never enlarges, every result at least 1.
TSize FitPreviewSize(TPreviewMode mode, int64_t W, int64_t H);

// The fields of a bitmap information header that the preview reads (little-endian on the wire).
struct TDibHeader {
  uint32_t Size = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t Planes = 0;
  uint16_t BitCount = 0;
  uint32_t Compression = 0;
  uint32_t SizeImage = 0;
  uint32_t ClrUsed = 0;
};

inline constexpr uint32_t DibRgb = 0, DibRle8 = 1, DibRle4 = 2, DibBitFields = 3;

// Reads the header fields; false when the bytes cannot hold a 40-byte header.
bool ReadDibHeader(const uint8_t *data, size_t size, TDibHeader &out);

// Offset of the pixel bits: header size plus colour table (and the three masks of a 40-byte
// header with bit fields). 64-bit so that hostile counts cannot wrap.
uint64_t PixelBitsOffset(const TDibHeader &h);

// Bytes of one padded pixel row, and of all rows of an uncompressed bitmap.
uint64_t DibStride(int64_t width, unsigned bitCount);

enum class TDibCheck {
  Ok,
  TooShort,         // no whole header
  BadHeader,        // header size, planes, depth or compression we do not draw
  NotPositive,      // width or height not positive (top-down bitmaps are not previewed)
  TableOutside,     // colour table or masks run past the brick
  PixelsOutside,    // pixel rows run past the brick
};

struct TDibInfo {
  TDibHeader Header;
  uint64_t BitsOffset = 0;
  uint64_t BitsSize = 0;  // bytes the drawing may read from BitsOffset
};

// Checks that header, colour table and pixel rows of a CF_DIB brick lie inside it.
TDibCheck CheckDib(const uint8_t *data, size_t size, TDibInfo &out);

// The enhanced-metafile header fields that the preview reads.
struct TEmfHeader {
  int32_t BoundsLeft = 0, BoundsTop = 0, BoundsRight = 0, BoundsBottom = 0;
  uint32_t Bytes = 0;
  int32_t DevicePixelsX = 0, DevicePixelsY = 0;
  int32_t DeviceMillimetresX = 0, DeviceMillimetresY = 0;
};

enum class TEmfCheck {
  Ok,
  TooShort,      // no whole header
  BadHeader,     // not a metafile header, or its byte count exceeds the brick
  BadRecords,    // a record runs past the end or has an impossible size
  EmptyBounds,   // right <= left or bottom <= top
};

// Checks a CF_ENHMETAFILE brick: whole header, signature, byte count and record chain.
TEmfCheck CheckEmf(const uint8_t *data, size_t size, TEmfHeader &out);

// Physical size in micrometres: max(1, round(pixels * millimetres / devicePixels * 1000)).
int64_t MicronsOf(int64_t pixels, int64_t millimetres, int64_t devicePixels);

// The pop-up text that describes a preview (kind 8 bitmap or 14 metafile); the screen measures
// are those of the preview's drawing surface.
struct TPreviewTextFacts {
  uint32_t SourceKind = 0;
  int32_t SourceWidth = 0, SourceHeight = 0;
  int64_t WidthMicrons = 0, HeightMicrons = 0;
  int PreviewWidth = 0;
  int ScreenMillimetresX = 0, ScreenPixelsX = 0;
};
std::string PreviewPopupText(const TPreviewTextFacts &f);
inline constexpr char InvalidImageText[] = "[Info]Can not create preview.\nThis clip includes invalid image.";

// ---- regions from mask rows ----

struct TRect {
  int Left, Top, Right, Bottom;
  bool operator==(const TRect &) const = default;
};

// Collects the white runs of mask rows as rectangles, merging a run into the rectangle just
// above it when left and right match, and hands them on in batches of at most 512.
class TRegionRuns {
 public:
  static constexpr size_t BatchSize = 512;
  using Flush = std::function<void(const std::vector<TRect> &rects, const TRect &bounds)>;
  explicit TRegionRuns(Flush flush) : flush_(std::move(flush)) {}
  void Add(const TRect &r);
  // Adds the white runs of one 1-bit row (most significant bit first) between bits
  // [from, to), as rectangles of row y shifted by (ox, oy).
  void AddMaskRow(const uint8_t *row, int from, int to, int y, int ox, int oy);
  void Finish();

 private:
  void FlushBatch();
  Flush flush_;
  std::vector<TRect> rects_;
  TRect bounds_{};
};

// ---- text layout over a measuring callback ----

// Width of one line of text in pixels.
using TMeasureWidth = std::function<int(std::string_view)>;
// Height of a (possibly multi-line) text in pixels.
using TMeasureHeight = std::function<int(std::string_view)>;

// Breaks every line wider than `width` as the pop-up does; returns the rebuilt text.
std::string WrapLines(std::string_view text, int width, const TMeasureWidth &measure);

// Widths of all prefixes of one line (ends[i]: the width of line[0..i]), so that a long line is
// measured once instead of once per probe; false when the line cannot be measured so (it is then
// measured piece by piece). Widths must add up: a piece's width is a difference of two ends.
using TMeasurePrefixes = std::function<bool(std::string_view line, std::vector<int> &ends)>;
struct TWrapped {
  std::string Text;
  int Width = 0;            // of the widest line, when WidthKnown
  bool WidthKnown = false;  // every line was measured by its prefixes
};
TWrapped WrapLinesMeasured(std::string_view text, int width, const TMeasureWidth &measure,
                           const TMeasurePrefixes &prefixes);

// Cuts leading blank lines (optionally), trailing blanks and then whole last lines until the
// text is no taller than maxHeight. Returns the height, 0 for an empty text or when a single
// line is still too tall (the text is then left as it is).
int FitLines(std::string &text, int maxHeight, bool skipLeadingBlankLines,
             const TMeasureHeight &measure);

using ::IsBlankText;

// ---- pop-up helpers ----

// Row revealed at unroll step s; every row from 0 up is reached by exactly one step.
inline int RevealRowForStep(int s) { return 10 * (s / 10) + 9 * (s % 10) - 100; }

// Hide delay: -1 gives 7 per character + 3000 ms; the factor is applied twice, rounding each time.
int64_t PopupHideDelayMs(int durationMs, size_t laidOutTextLength, float multiplier);

}  // namespace imgcore
