#include "pictures/imgmngr_core.h"

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cmath>

namespace imgcore {
namespace {

uint32_t U32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t I32(const uint8_t *p) { return static_cast<int32_t>(U32(p)); }
uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }


}  // namespace

int64_t RoundHalfEven(double v) {
  // nearbyint follows the current rounding mode, which is to-nearest-even unless changed.
  const double r = std::nearbyint(v);
  if (std::isnan(r)) return 0;  // a factor read from the registry may be anything
  if (r >= 9.2e18) return INT64_MAX;
  if (r <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(r);
}

TSize FitPreviewSize(TPreviewMode mode, int64_t W, int64_t H) {
  if (W <= 0) W = 1;
  if (H <= 0) H = 1;
  int64_t maxW, maxH;
  if (mode == TPreviewMode::Box) {
    maxW = BoxMaxWidth;
    maxH = BoxMaxHeight;
  } else if (W * H <= BoundedMaxPixels) {
    maxW = W;
    maxH = H;
  } else {
    const float k = std::sqrt(static_cast<float>(BoundedMaxPixels) / static_cast<float>(W) /
                              static_cast<float>(H));
    // A very thin picture truncates to 0 here; one pixel is the least a preview can be.
    maxW = std::max<int64_t>(1, static_cast<int64_t>(static_cast<float>(W) * k));
    maxH = std::max<int64_t>(1, BoundedMaxPixels / maxW);
  }
  int64_t w = std::min(W, maxW);
  int64_t h = RoundHalfEven(static_cast<double>(w) / static_cast<double>(W) * static_cast<double>(H));
  if (h > maxH) {
    h = maxH;
    w = RoundHalfEven(static_cast<double>(h) / static_cast<double>(H) * static_cast<double>(W));
  }
  w = std::max<int64_t>(1, w);
  h = std::max<int64_t>(1, h);
  // Rounding the width back up may push the area past the shared preview area.
  if (mode == TPreviewMode::Bounded && w * h > BoundedMaxPixels) w = std::max<int64_t>(1, BoundedMaxPixels / h);
  return {static_cast<int>(std::min<int64_t>(w, INT_MAX)), static_cast<int>(std::min<int64_t>(h, INT_MAX))};
}

bool ReadDibHeader(const uint8_t *data, size_t size, TDibHeader &out) {
  if (!data || size < 40) return false;
  out.Size = U32(data);
  out.Width = I32(data + 4);
  out.Height = I32(data + 8);
  out.Planes = U16(data + 12);
  out.BitCount = U16(data + 14);
  out.Compression = U32(data + 16);
  out.SizeImage = U32(data + 20);
  out.ClrUsed = U32(data + 32);
  return true;
}

uint64_t PixelBitsOffset(const TDibHeader &h) {
  uint64_t table = 0;
  switch (h.BitCount) {
    case 1:
    case 4:
    case 8:
      table = 4ull * (h.ClrUsed ? h.ClrUsed : (1u << h.BitCount));
      break;
    case 16:
    case 32:
      table = 4ull * h.ClrUsed;
      // Headers of 52 bytes and more carry the masks themselves.
      if (h.Compression == DibBitFields && h.Size < 52) table += 12;
      break;
    default:
      break;
  }
  return uint64_t(h.Size) + table;
}

uint64_t DibStride(int64_t width, unsigned bitCount) {
  if (width <= 0) return 0;
  return (uint64_t(width) * bitCount + 31) / 32 * 4;
}

TDibCheck CheckDib(const uint8_t *data, size_t size, TDibInfo &out) {
  out = {};
  TDibHeader &h = out.Header;
  if (!ReadDibHeader(data, size, h)) return TDibCheck::TooShort;
  if (h.Size < 40 || h.Size > size) return h.Size < 40 ? TDibCheck::BadHeader : TDibCheck::TooShort;
  if (h.Width <= 0 || h.Height <= 0) return TDibCheck::NotPositive;
  if (h.Planes != 1) return TDibCheck::BadHeader;
  switch (h.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return TDibCheck::BadHeader;
  }
  const bool rle = (h.Compression == DibRle8 && h.BitCount == 8) ||
                   (h.Compression == DibRle4 && h.BitCount == 4);
  const bool bitFields = h.Compression == DibBitFields && (h.BitCount == 16 || h.BitCount == 32);
  if (h.Compression != DibRgb && !rle && !bitFields) return TDibCheck::BadHeader;

  out.BitsOffset = PixelBitsOffset(h);
  if (out.BitsOffset > size) return TDibCheck::TableOutside;
  const uint64_t room = size - out.BitsOffset;
  if (rle) {
    // Compressed rows: the drawing reads SizeImage bytes.
    if (h.SizeImage == 0 || h.SizeImage > room) return TDibCheck::PixelsOutside;
    out.BitsSize = h.SizeImage;
  } else {
    const uint64_t stride = DibStride(h.Width, h.BitCount);
    const uint64_t need = stride * uint64_t(h.Height);  // both below 2^35: no wrap
    if (need > room) return TDibCheck::PixelsOutside;
    out.BitsSize = need;
  }
  return TDibCheck::Ok;
}

TEmfCheck CheckEmf(const uint8_t *data, size_t size, TEmfHeader &out) {
  out = {};
  constexpr size_t HeaderBytes = 88;  // up to and including the reference size in millimetres
  constexpr uint32_t EmrHeader = 1, EmrEof = 14, Signature = 0x464D4520;  // " EMF"
  if (!data || size < HeaderBytes) return TEmfCheck::TooShort;
  const uint32_t type = U32(data), headerSize = U32(data + 4);
  if (type != EmrHeader || U32(data + 40) != Signature) return TEmfCheck::BadHeader;
  out.BoundsLeft = I32(data + 8);
  out.BoundsTop = I32(data + 12);
  out.BoundsRight = I32(data + 16);
  out.BoundsBottom = I32(data + 20);
  out.Bytes = U32(data + 48);
  out.DevicePixelsX = I32(data + 72);
  out.DevicePixelsY = I32(data + 76);
  out.DeviceMillimetresX = I32(data + 80);
  out.DeviceMillimetresY = I32(data + 84);
  if (headerSize < HeaderBytes || headerSize % 4 || out.Bytes > size || headerSize > out.Bytes)
    return TEmfCheck::BadHeader;

  // The player walks the records by their sizes: every one must lie inside the byte count.
  uint64_t off = 0;
  bool eof = false;
  while (off < out.Bytes) {
    if (off + 8 > out.Bytes) return TEmfCheck::BadRecords;
    const uint32_t recType = U32(data + off), recSize = U32(data + off + 4);
    if (recSize < 8 || recSize % 4 || off + recSize > out.Bytes) return TEmfCheck::BadRecords;
    off += recSize;
    if (recType == EmrEof) {
      eof = true;
      break;
    }
  }
  if (!eof) return TEmfCheck::BadRecords;
  // An empty metafile's bounds are (0, 0, -1, -1): only positive extents make a picture.
  if (int64_t(out.BoundsRight) <= out.BoundsLeft || int64_t(out.BoundsBottom) <= out.BoundsTop)
    return TEmfCheck::EmptyBounds;
  return TEmfCheck::Ok;
}

int64_t MicronsOf(int64_t pixels, int64_t millimetres, int64_t devicePixels) {
  if (devicePixels == 0) devicePixels = 1;
  const double v = static_cast<double>(pixels) * static_cast<double>(millimetres) /
                   static_cast<double>(devicePixels) * 1000.0;
  return std::max<int64_t>(1, RoundHalfEven(v));
}

std::string PreviewPopupText(const TPreviewTextFacts &f) {
  using std::to_string;
  if (f.SourceKind == 14) {
    const double mmWide = static_cast<double>(f.WidthMicrons) / 1000.0;
    const double screenMmPerPx = f.ScreenPixelsX > 0 ? double(f.ScreenMillimetresX) / f.ScreenPixelsX : 0;
    const int64_t percent = mmWide > 0 ? RoundHalfEven(f.PreviewWidth * screenMmPerPx / mmWide * 100.0) : 0;
    return "[Clip]Actual size: " + to_string(RoundHalfEven(mmWide)) + "x" +
           to_string(RoundHalfEven(static_cast<double>(f.HeightMicrons) / 1000.0)) + " mm (" +
           to_string(f.SourceWidth) + " x " + to_string(f.SourceHeight) + " points)\nPreview: " +
           to_string(percent) + "%";
  }
  const int64_t percent =
      f.SourceWidth > 0 ? RoundHalfEven(double(f.PreviewWidth) / f.SourceWidth * 100.0) : 0;
  return "[Clip]Actual size: " + to_string(f.SourceWidth) + " x " + to_string(f.SourceHeight) +
         " px\nPreview: " + to_string(percent) + "%";
}

// ---- regions ----

void TRegionRuns::Add(const TRect &r) {
  for (auto it = rects_.rbegin(); it != rects_.rend(); ++it) {
    if (it->Left == r.Left && it->Right == r.Right && it->Bottom == r.Top) {
      it->Bottom = r.Bottom;
      bounds_.Bottom = std::max(bounds_.Bottom, r.Bottom);
      return;
    }
    if (it->Left < r.Right && r.Left < it->Right) break;
  }
  if (rects_.size() >= BatchSize) FlushBatch();
  if (rects_.empty()) {
    bounds_ = r;
  } else {
    bounds_.Left = std::min(bounds_.Left, r.Left);
    bounds_.Top = std::min(bounds_.Top, r.Top);
    bounds_.Right = std::max(bounds_.Right, r.Right);
    bounds_.Bottom = std::max(bounds_.Bottom, r.Bottom);
  }
  rects_.push_back(r);
}

void TRegionRuns::AddMaskRow(const uint8_t *row, int from, int to, int y, int ox, int oy) {
  auto bit = [row](int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };
  int x = from;
  while (x < to) {
    // Whole bytes of black are skipped at once: masks are mostly one colour.
    if ((x & 7) == 0 && x + 8 <= to && row[x >> 3] == 0) {
      x += 8;
      continue;
    }
    if (!bit(x)) {
      ++x;
      continue;
    }
    const int x0 = x;
    while (x < to && bit(x)) {
      if ((x & 7) == 0 && x + 8 <= to && row[x >> 3] == 0xFF) x += 8;
      else ++x;
    }
    Add({x0 + ox, y + oy, x + ox, y + 1 + oy});
  }
}

void TRegionRuns::Finish() { FlushBatch(); }

void TRegionRuns::FlushBatch() {
  if (rects_.empty()) return;
  flush_(rects_, bounds_);
  rects_.clear();
}

// ---- text ----

namespace {

struct TLine {
  std::string Text;
  std::string Break;  // what ended it in the source ("", "\n" or "\r\n")
};

std::vector<TLine> SplitLines(std::string_view text) {
  std::vector<TLine> lines;
  size_t start = 0;
  while (true) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back({std::string(text.substr(start)), ""});
      break;
    }
    const bool crlf = lf > start && text[lf - 1] == '\r';
    lines.push_back({std::string(text.substr(start, lf - start - (crlf ? 1 : 0))), crlf ? "\r\n" : "\n"});
    start = lf + 1;
  }
  return lines;
}

// Length of the longest prefix that measures within width (the whole line when it fits; 0 when
// not even one character does), assuming widths grow with length. Galloping from short prefixes
// keeps a long line from being measured whole at every cut.
size_t FittingPrefix(std::string_view line, int width, const TMeasureWidth &measure) {
  size_t good = 0, bad = 0;
  for (size_t probe = 1;; probe *= 2) {
    if (probe >= line.size()) {
      if (measure(line) <= width) return line.size();
      bad = line.size();
      break;
    }
    if (measure(line.substr(0, probe)) > width) {
      bad = probe;
      break;
    }
    good = probe;
  }
  while (bad - good > 1) {
    const size_t mid = good + (bad - good) / 2;
    if (measure(line.substr(0, mid)) <= width) good = mid;
    else bad = mid;
  }
  return good;
}

}  // namespace

TWrapped WrapLinesMeasured(std::string_view text, int width, const TMeasureWidth &measure,
                           const TMeasurePrefixes &prefixes) {
  TWrapped out;
  out.WidthKnown = true;
  std::vector<int> ends;
  for (const TLine &source : SplitLines(text)) {
    const std::string_view line = source.Text;
    const bool measured = prefixes && prefixes(line, ends) && ends.size() == line.size();
    if (!measured) out.WidthKnown = false;
    // Width of line[a, b): from the prefix widths when there are any.
    auto span = [&](size_t a, size_t b) {
      if (b <= a) return 0;
      return ends[b - 1] - (a > 0 ? ends[a - 1] : 0);
    };
    auto fitting = [&](size_t a) {
      if (!measured) return FittingPrefix(line.substr(a), width, measure);
      size_t b = a;
      while (b < line.size() && span(a, b + 1) <= width) ++b;
      return b - a;
    };
    auto emit = [&](size_t a, size_t length, std::string_view brk) {
      out.Text.append(line.substr(a, length));
      out.Text.append(brk);
      if (measured) out.Width = std::max(out.Width, span(a, a + length));
    };
    size_t a = 0;  // the piece still to be examined is line[a, end)
    while (true) {
      const std::string_view piece = line.substr(a);
      const size_t fit = fitting(a);
      if (fit == piece.size()) {
        const size_t last = piece.find_last_not_of(' ');
        emit(a, last == std::string_view::npos ? 0 : last + 1, source.Break);
        break;
      }
      size_t cut = std::max<size_t>(1, fit);
      // A space at positions 2 .. cut+1 (counted from 1) moves the cut to just after it.
      const size_t lastSpace = piece.find_last_of(' ', std::min(cut, piece.size() - 1));
      if (lastSpace != std::string_view::npos && lastSpace >= 1) cut = lastSpace + 1;
      const bool firstBlank = piece.substr(0, cut).find_first_not_of(' ') == std::string_view::npos;
      const size_t restStart = piece.find_first_not_of(' ', cut);
      if (restStart == std::string_view::npos) {
        emit(a, firstBlank ? 0 : cut, source.Break);
        break;
      }
      emit(a, firstBlank ? 0 : cut, "\r\n");
      a += restStart;
    }
  }
  if (!out.WidthKnown) out.Width = 0;
  return out;
}

std::string WrapLines(std::string_view text, int width, const TMeasureWidth &measure) {
  return WrapLinesMeasured(text, width, measure, nullptr).Text;
}

int FitLines(std::string &text, int maxHeight, bool skipLeadingBlankLines,
             const TMeasureHeight &measure) {
  if (skipLeadingBlankLines) {
    const size_t firstNonBlank = text.find_first_not_of(" \t\r\n");
    if (firstNonBlank == std::string::npos) {
      text.clear();
    } else {
      const size_t lastBreak = text.find_last_of('\n', firstNonBlank);
      if (lastBreak != std::string::npos) text.erase(0, lastBreak + 1);
    }
  }
  const size_t lastNonBlank = text.find_last_not_of(" \t\r\n");
  text.erase(lastNonBlank == std::string::npos ? 0 : lastNonBlank + 1);
  if (text.empty()) return 0;
  const int height = measure(text);
  if (height <= maxHeight) return height;
  // The text cut after each line break; the height grows with the lines kept, so the most lines
  // that fit are found by halving (a long text would otherwise be measured once per line cut).
  std::vector<size_t> cuts;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') cuts.push_back(i > 0 && text[i - 1] == '\r' ? i - 1 : i);
  if (cuts.empty()) return 0;  // one line, still too tall: left as it is
  size_t fits = 0, tooTall = cuts.size() + 1;  // lines kept: 1..cuts.size()
  int fitHeight = 0;
  while (tooTall - fits > 1) {
    const size_t lines = fits + (tooTall - fits) / 2;
    const size_t length = cuts[lines - 1];
    const int h = length ? measure(std::string_view(text).substr(0, length)) : 0;
    if (h <= maxHeight) {
      fits = lines;
      fitHeight = h;
    } else {
      tooTall = lines;
    }
  }
  // Even the first line alone is too tall: it is left, as one line always is.
  text.erase(cuts[fits ? fits - 1 : 0]);
  return fits ? fitHeight : 0;
}

int64_t PopupHideDelayMs(int durationMs, size_t laidOutTextLength, float multiplier) {
  int64_t duration = durationMs;
  if (durationMs == -1) duration = 7 * static_cast<int64_t>(laidOutTextLength) + 3000;
  const int64_t d1 = RoundHalfEven(static_cast<double>(duration) * multiplier);
  return RoundHalfEven(static_cast<double>(d1) * multiplier);
}

}  // namespace imgcore
