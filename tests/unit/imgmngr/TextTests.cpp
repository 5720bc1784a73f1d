// Text layout: wrapping to a width and fitting to a height, first with a fixed-width measure
// (one pixel per character, ten per line) and then with a real font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pictures/imgmngr.h"

using namespace imgcore;

namespace {

int CharsWide(std::string_view s) { return static_cast<int>(s.size()); }

int LinesTall(std::string_view s) {
  if (s.empty()) return 0;
  int lines = 1;
  for (char c : s) lines += c == '\n';
  return lines * 10;
}

struct WrapCase {
  const char *Text;
  int Width;
  const char *Expect;
};

TEST(WrapLines, CutsAsThePopupDoes) {
  const WrapCase cases[] = {
      {"short", 10, "short"},
      {"trailing   ", 12, "trailing"},               // a fitting line loses trailing spaces
      {"hello world", 7, "hello \r\nworld"},          // the first part keeps its space
      {"hello world", 5, "hello \r\nworld"},          // the space is the first non-fitting char
      {"abcdefghij", 4, "abcd\r\nefgh\r\nij"},        // no space: cut at the fitting length
      {"   abcdefgh", 4, "\r\nabcd\r\nefgh"},          // a first part of spaces becomes empty
      {"one\r\ntwo three", 5, "one\r\ntwo \r\nthree"},  // CR LF kept, the wrap gets its own
      {"one\ntwo three", 5, "one\ntwo \r\nthree"},
      {"x", 0, "x"},                                   // at least one character per line
      {"ab", 0, "a\r\nb"},
      {"", 5, ""},
  };
  for (const WrapCase &c : cases) {
    EXPECT_EQ(WrapLines(c.Text, c.Width, CharsWide), c.Expect) << "'" << c.Text << "' at " << c.Width;
  }
  // A space at position 1 does not count: the word after it is cut by length.
  EXPECT_EQ(WrapLines(" bcdefgh", 4, CharsWide), " bcd\r\nefgh");
  // A space at position 2 does.
  EXPECT_EQ(WrapLines("a bcdefgh", 4, CharsWide), "a \r\nbcde\r\nfgh");
}

TEST(WrapLines, EveryLineFitsAfterWrapping) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "word" + std::to_string(i) + (i % 7 ? " " : "  \n");
  const std::string out = WrapLines(text, 23, CharsWide);
  std::istringstream lines(out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A cut line may keep the one space it was cut after.
    std::string trimmed = line;
    if (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    EXPECT_LE(static_cast<int>(trimmed.size()), 23) << "'" << line << "'";
    ++count;
  }
  EXPECT_GT(count, 80);
}

// Measuring each line once by its prefix widths must cut exactly where measuring pieces does.
TEST(WrapLinesMeasured, PrefixWidthsCutAsPieceMeasuringDoes) {
  // Characters of different widths, so that a cut found from a wrong offset shows.
  auto charWidth = [](char c) { return c == ' ' ? 1 : c == 'm' ? 3 : 2; };
  auto measure = [&](std::string_view s) {
    int w = 0;
    for (char c : s) w += charWidth(c);
    return w;
  };
  auto prefixes = [&](std::string_view line, std::vector<int> &ends) {
    ends.clear();
    int w = 0;
    for (char c : line) ends.push_back(w += charWidth(c));
    return true;
  };
  const struct {
    const char *Text;
    int Width;
    int ExpectWidth;  // of the widest line
  } cases[] = {
      {"", 5, 0},
      {"   ", 5, 0},                                 // a fitting line of spaces becomes empty
      {"short  ", 20, 10},                           // trailing spaces go, not counted
      {"mmmm mm mmmmmmm m", 8, 7},                   // pieces after a cut start past their spaces
      {"aa    bbbbbbbbbbbbbbbb", 6, 7},              // the kept space may pass the width
      {"m", 1, 3},                                   // one character even when it does not fit
      {"ab cd\r\n\r\nef gh ij\ngh", 7, 5},           // empty lines, CR LF and LF kept
      {" lead x\r\n  trailing  ", 6, 6},
      {"word1 word2 word3 word4 word5 word6", 13, 11},
      {"abc\r\n", 4, 4},                             // a final line break
  };
  for (const auto &c : cases) {
    const TWrapped w = WrapLinesMeasured(c.Text, c.Width, measure, prefixes);
    EXPECT_EQ(w.Text, WrapLines(c.Text, c.Width, measure)) << "'" << c.Text << "' at " << c.Width;
    EXPECT_TRUE(w.WidthKnown) << c.Text;
    EXPECT_EQ(w.Width, c.ExpectWidth) << "'" << c.Text << "' at " << c.Width;
  }
  // A line that cannot be measured by prefixes is measured piece by piece; the width of the
  // whole is then left to the caller.
  auto noTabs = [&](std::string_view line, std::vector<int> &ends) {
    return line.find('\t') == std::string_view::npos && prefixes(line, ends);
  };
  const std::string mixed = "one two three\r\nfour\tfive six seven";
  const TWrapped w = WrapLinesMeasured(mixed, 9, measure, noTabs);
  EXPECT_EQ(w.Text, WrapLines(mixed, 9, measure));
  EXPECT_FALSE(w.WidthKnown);
}

struct FitCase {
  const char *Text;
  int MaxHeight;
  bool SkipLeading;
  const char *Expect;
  int ExpectHeight;
};

TEST(FitLines, CutsWholeLinesFromTheEnd) {
  const FitCase cases[] = {
      {"a\nb\nc", 30, false, "a\nb\nc", 30},
      {"a\nb\nc", 25, false, "a\nb", 20},
      {"a\r\nb\r\nc", 15, false, "a", 10},            // CR LF counts as one break
      {"a\nb\nc  \r\n\r\n", 30, false, "a\nb\nc", 30},  // trailing blanks go first
      {"\n  \n  x\ny", 30, true, "  x\ny", 20},       // leading spaces of the first line stay
      {"\n  \n  x\ny", 30, false, "\n  \n  x", 30},   // leading blank lines kept when asked
      {" \t\r\n ", 30, true, "", 0},
      {"", 30, false, "", 0},
      {"only", 5, false, "only", 0},                    // one line still too tall: left, 0
      {"x\ny", 5, false, "x", 0},
  };
  for (const FitCase &c : cases) {
    std::string t = c.Text;
    EXPECT_EQ(FitLines(t, c.MaxHeight, c.SkipLeading, LinesTall), c.ExpectHeight) << c.Text;
    EXPECT_EQ(t, c.Expect) << c.Text;
  }
}

// ---- with the real font ----

HFONT PopupLikeFont() {
  static HFONT f = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Verdana");
  return f;
}

TEST(WrapTextToWidth, RealFontLinesFitTheWidth) {
  std::string text =
      "The pop-up is what the user sees while choosing a clip: it must look right, appear "
      "instantly and never take the keyboard focus from the program being typed in.\r\n"
      "Averyveryveryveryveryveryveryveryveryveryveryveryveryveryverylongwordwithoutanyspaces";
  const int width = 150;
  const int result = WrapTextToWidth(text, PopupLikeFont(), width);
  const int space = MeasureText("x x", PopupLikeFont()).cx - MeasureText("xx", PopupLikeFont()).cx;
  EXPECT_GT(result, width / 2);
  EXPECT_LE(result, width + space);
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_LE(MeasureText(line, PopupLikeFont()).cx, width + space) << line;
    ++count;
  }
  EXPECT_GE(count, 5);
}

// The pop-up's measuring as the DrawText it replaces: lines measured once, their prefix widths
// and heights from one call each, must give the texts and sizes that DrawText measuring gives.
std::string WrapByDrawText(std::string text, HFONT font, int width, UINT flags, int &resultWidth) {
  text = WrapLines(text, width, [&](std::string_view line) { return MeasureText(std::string(line), font, flags).cx; });
  resultWidth = MeasureText(text, font, flags).cx;
  return text;
}

TEST(WrapTextToWidth, LineByLineMeasuringAgreesWithDrawText) {
  std::string longLine;
  for (int i = 0; longLine.size() < 4096; ++i) longLine += "word" + std::to_string(i % 1000) + " ";
  const struct {
    std::string Text;
    UINT Flags;
  } cases[] = {
      {longLine, PopupTextFlags},
      {"Averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongwordwithoutanyspaces", PopupTextFlags},
      {"Caf\xe9 cr\xe8me br\xfbl\xe9\x65, Stra\xdf\x65 \xbc \xa9 \x80 \x85 \x99 mmmmmmmmmmm iiiiiiiiiiiiii WWWWWWW", PopupTextFlags},
      {"R&D && Q&A &amp; menus &File &Edit &View &Help", PopupTextFlags},  // '&' drawn as is
      {"R&D && Q&A &amp; menus &File &Edit &View &Help", DT_EXPANDTABS},   // '&' prefixes: DrawText's
      {"col1\tcol2\tcol3\tcolumn four\tcolumn five\tcolumn six", PopupTextFlags},  // tabs: DrawText's
      {"mac\rline\rends with many words on the second line", PopupTextFlags},      // lone CR: DrawText's
      {"\r\n\r\n  lead  \r\n\r\ntrail   \r\n   \r\n", PopupTextFlags},
      {"x", PopupTextFlags},
      {"", PopupTextFlags},
  };
  for (const int width : {1, 40, 150, 384}) {
    for (const auto &c : cases) {
      int expectWidth = 0;
      const std::string expect = WrapByDrawText(c.Text, PopupLikeFont(), width, c.Flags, expectWidth);
      std::string text = c.Text;
      EXPECT_EQ(WrapTextToWidth(text, PopupLikeFont(), width, c.Flags), expectWidth)
          << "'" << c.Text.substr(0, 40) << "' at " << width;
      EXPECT_EQ(text, expect) << "'" << c.Text.substr(0, 40) << "' at " << width;
    }
  }
}

TEST(FitTextToHeight, LineCountingAgreesWithDrawText) {
  const int line = MeasureText("x", PopupLikeFont()).cy;
  const char *texts[] = {"a\r\nb\r\nc\r\nd\r\ne", "a\nb\n\n\nc", "\r\n\r\n  x\r\n\r\n\r\ny\r\n\r\n",
                         "a\rb\rc\rd", "tab\tbed\r\nline", "one line only", "   "};
  for (const char *t : texts) {
    for (const int maxHeight : {0, line - 1, line, 2 * line + 1, 3 * line, 100 * line}) {
      for (const bool skip : {false, true}) {
        std::string expect = t;
        const int expectHeight = FitLines(expect, maxHeight, skip, [](std::string_view s) {
          return MeasureText(std::string(s), PopupLikeFont()).cy;
        });
        std::string text = t;
        EXPECT_EQ(FitTextToHeight(text, PopupLikeFont(), maxHeight, skip), expectHeight) << t << " " << maxHeight;
        EXPECT_EQ(text, expect) << t << " " << maxHeight;
      }
    }
  }
}

TEST(FitTextToHeight, RealFontStaysWithinTheHeight) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r\n";
  const int lineHeight = MeasureText("line", PopupLikeFont()).cy;
  const int h = FitTextToHeight(text, PopupLikeFont(), lineHeight * 10 + lineHeight / 2, true);
  EXPECT_EQ(h, lineHeight * 10);
  EXPECT_EQ(text.rfind("line 9"), text.size() - 6);
}

TEST(DrawEmbossedText, ShadowHighlightAndFace) {
  SurfacePtr s = CreateSurface(60, 20, SurfaceOpaque);
  ASSERT_TRUE(s);
  FillBox(s->Context, 0, 0, 59, 19, RGB(0, 0, 255));
  // Without smoothing every glyph pixel carries exactly one of the three colours.
  HFONT sharp = CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                            NONANTIALIASED_QUALITY, 0, "Tahoma");
  DrawEmbossedText(s->Context, 2, 2, sharp, RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0), "H");
  DeleteObject(sharp);
  // Scan for the three colours: the glyph must show all of them.
  bool face = false, highlight = false, shadow = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      const COLORREF c = GetPixel(s->Context, x, y);
      face |= c == RGB(255, 0, 0);
      highlight |= c == RGB(0, 255, 0);
      shadow |= c == RGB(255, 255, 0);
    }
  EXPECT_TRUE(face);
  EXPECT_TRUE(highlight);
  EXPECT_TRUE(shadow);
  // The background stays where no glyph is drawn.
  EXPECT_EQ(GetPixel(s->Context, 59, 19), RGB(0, 0, 255));
}

// The nine passes drawn one after the other, as the look is defined.
void NinePasses(HDC dc, int x, int y, HFONT font, const COLORREF colours[3], const std::string &text) {
  const int passes[9][3] = {{2, 2, 0}, {2, 1, 0}, {2, 0, 0}, {1, 2, 0}, {0, 2, 0},
                            {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 2}};
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (const auto &p : passes) {
    SetTextColor(dc, colours[p[2]]);
    RECT rc{x + p[0], y + p[1], x + p[0] + 32767, y + p[1] + 32767};
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rc, PopupTextFlags | DT_NOCLIP);
  }
  SelectObject(dc, old);
}

std::vector<uint32_t> Pixels(HDC dc, HBITMAP bitmap, int w, int h, int bitCount = 32) {
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colours[2];
  } info{};
  info.Header.biSize = sizeof info.Header;
  info.Header.biWidth = w;
  info.Header.biHeight = -h;
  info.Header.biPlanes = 1;
  info.Header.biBitCount = static_cast<WORD>(bitCount);
  std::vector<uint32_t> out(size_t(w) * h);
  std::vector<uint8_t> raw(size_t((w * bitCount + 31) / 32 * 4) * h);
  GdiFlush();
  GetDIBits(dc, bitmap, 0, h, raw.data(), reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS);
  const size_t stride = raw.size() / h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[size_t(y) * w + x] = bitCount == 32 ? reinterpret_cast<const uint32_t *>(raw.data() + y * stride)[x] & 0xFFFFFF
                                              : (raw[y * stride + x / 8] >> (7 - x % 8)) & 1;
  return out;
}

int ChannelDistance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) d = std::max(d, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return d;
}

// A memory context drawing into a DIB section of the given depth.
struct TDibTarget {
  HDC Dc = CreateCompatibleDC(nullptr);
  HBITMAP Bitmap = nullptr;
  HGDIOBJ Old = nullptr;
  TDibTarget(int w, int h, int bitCount) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    void *bits = nullptr;
    Bitmap = CreateDIBSection(Dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    Old = SelectObject(Dc, Bitmap);
  }
  ~TDibTarget() {
    SelectObject(Dc, Old);
    DeleteObject(Bitmap);
    DeleteDC(Dc);
  }
};

// Drawn once and composed, the text must look as the nine passes do: the same glyph places,
// colours at most a few levels apart where smoothing blends them (rounding), and exactly the
// same without smoothing.
TEST(DrawEmbossedText, LooksLikeNinePasses) {
  HFONT sharp = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Verdana");
  std::string paragraph;
  for (int i = 0; i < 60; ++i) paragraph += "word" + std::to_string(i) + (i % 7 == 6 ? "\r\n" : " ");
  const struct {
    const char *Name;
    HFONT Font;
    int X, Y;
    std::string Text;
    COLORREF Background, Colours[3];  // shadow, highlight, face
    int Tolerance;
    int Depth = 0;  // 0: a surface like the pop-up's; else a DIB section of this depth
  } cases[] = {
      {"body", PopupLikeFont(), 7, 5, paragraph, RGB(240, 240, 224), {RGB(208, 208, 208), RGB(255, 255, 255), RGB(32, 32, 32)}, 4},
      {"title", PopupLikeFont(), 7, 2, "Clip 1 of 7 (3 formats)", RGB(224, 224, 255), {RGB(208, 208, 208), RGB(255, 255, 255), RGB(64, 64, 64)}, 4},
      {"light on dark", PopupLikeFont(), 3, 3, paragraph, RGB(20, 40, 60), {RGB(128, 255, 128), RGB(0, 0, 0), RGB(250, 200, 10)}, 4},
      {"tabs, DrawText's layout", PopupLikeFont(), 4, 4, "a\tb\tc\r\nlonger\tcell\r\n\tlead", RGB(240, 240, 224), {RGB(208, 208, 208), RGB(255, 255, 255), RGB(0, 0, 128)}, 4},
      {"cut by the edges", PopupLikeFont(), -9, 180, paragraph, RGB(240, 240, 224), {RGB(208, 208, 208), RGB(255, 255, 255), RGB(32, 32, 32)}, 4},
      {"no smoothing", sharp, 5, 5, paragraph, RGB(240, 240, 224), {RGB(208, 208, 208), RGB(255, 255, 255), RGB(32, 32, 32)}, 0},
      {"24-bit surface", PopupLikeFont(), 7, 5, paragraph, RGB(240, 240, 224), {RGB(208, 208, 208), RGB(255, 255, 255), RGB(32, 32, 32)}, 4, 24},
      {"16-bit surface (nine passes)", PopupLikeFont(), 7, 5, paragraph, RGB(240, 240, 224), {RGB(208, 208, 208), RGB(255, 255, 255), RGB(32, 32, 32)}, 0, 16},
  };
  const int W = 300, H = 200;
  for (const auto &c : cases) {
    SurfacePtr composedSurface = CreateSurface(W, H, SurfaceOpaque), referenceSurface = CreateSurface(W, H, SurfaceOpaque);
    ASSERT_TRUE(composedSurface && referenceSurface);
    std::unique_ptr<TDibTarget> composedDib, referenceDib;
    HDC composed = composedSurface->Context, reference = referenceSurface->Context;
    HBITMAP composedBitmap = composedSurface->Bitmap, referenceBitmap = referenceSurface->Bitmap;
    if (c.Depth) {
      composedDib = std::make_unique<TDibTarget>(W, H, c.Depth);
      referenceDib = std::make_unique<TDibTarget>(W, H, c.Depth);
      composed = composedDib->Dc, reference = referenceDib->Dc;
      composedBitmap = composedDib->Bitmap, referenceBitmap = referenceDib->Bitmap;
    }
    FillBox(composed, 0, 0, W - 1, H - 1, c.Background);
    FillBox(reference, 0, 0, W - 1, H - 1, c.Background);
    DrawEmbossedText(composed, c.X, c.Y, c.Font, c.Colours[2], c.Colours[1], c.Colours[0], c.Text);
    NinePasses(reference, c.X, c.Y, c.Font, c.Colours, c.Text);
    const std::vector<uint32_t> got = Pixels(composed, composedBitmap, W, H);
    const std::vector<uint32_t> want = Pixels(reference, referenceBitmap, W, H);
    int worst = 0, differing = 0, glyphPixels = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const int d = ChannelDistance(got[i], want[i]);
      worst = std::max(worst, d);
      differing += d > 0;
      glyphPixels += want[i] != uint32_t(GetRValue(c.Background) << 16 | GetGValue(c.Background) << 8 | GetBValue(c.Background));
    }
    EXPECT_LE(worst, c.Tolerance) << c.Name << ": " << differing << " pixels differ";
    EXPECT_GT(glyphPixels, 100) << c.Name;  // the comparison saw text
  }
  DeleteObject(sharp);
}

// On the window's monochrome mask the text is drawn white: the glyphs of the nine passes, exactly.
TEST(DrawEmbossedText, MaskGetsTheNinePassesGlyphs) {
  const int W = 260, H = 120;
  SurfacePtr composed = CreateSurface(W, H, SurfaceOpaque), reference = CreateSurface(W, H, SurfaceOpaque);
  ASSERT_TRUE(composed && reference);
  ClearMask(*composed);
  ClearMask(*reference);
  std::string text;
  for (int i = 0; i < 40; ++i) text += "mask" + std::to_string(i) + (i % 6 == 5 ? "\r\n" : " ");
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  const COLORREF colours[3] = {white, white, white};
  DrawEmbossedText(composed->MaskContext, 7, 3, PopupLikeFont(), white, white, white, text);
  NinePasses(reference->MaskContext, 7, 3, PopupLikeFont(), colours, text);
  EXPECT_EQ(Pixels(composed->MaskContext, composed->MaskBitmap, W, H, 1),
            Pixels(reference->MaskContext, reference->MaskBitmap, W, H, 1));
  // And black glyphs cut out of a white mask.
  PatBlt(composed->MaskContext, 0, 0, W, H, WHITENESS);
  PatBlt(reference->MaskContext, 0, 0, W, H, WHITENESS);
  const COLORREF blacks[3] = {black, black, black};
  DrawEmbossedText(composed->MaskContext, 7, 3, PopupLikeFont(), black, black, black, text);
  NinePasses(reference->MaskContext, 7, 3, PopupLikeFont(), blacks, text);
  const std::vector<uint32_t> got = Pixels(composed->MaskContext, composed->MaskBitmap, W, H, 1);
  EXPECT_EQ(got, Pixels(reference->MaskContext, reference->MaskBitmap, W, H, 1));
  EXPECT_GT(std::count(got.begin(), got.end(), 0u), 500);
}

}  // namespace
