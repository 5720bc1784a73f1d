// Text layout: wrapping to a width and fitting to a height, first with a fixed-width measure
// (one pixel per character, ten per line) and then with a real font.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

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

}  // namespace
