// The number, path and metric routines of the routines unit.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <string>

#include "common/routines.h"
#include "common/routines_numbers.h"
#include "common/routines_screen.h"

namespace {

// Each case holds one value, the separator character and the expected text.
struct ThousandsCase {
  int64_t value;
  char separator;
  const char *expected;
};

TEST(RoutinesNumbers, FormatThousandsGroupsFromTheRight) {
  // The cases cover the step from 999 to 1,000 and inner zero groups such as 1,000,005. They also
  // cover other separators, negative numbers whose sign stays outside the first group, and both
  // int64 limits. INT64_MIN has no positive int64 counterpart.
  const ThousandsCase cases[] = {
      {0, ',', "0"},
      {7, ',', "7"},
      {999, ',', "999"},
      {1000, ',', "1,000"},
      {1234567, ',', "1,234,567"},
      {1000005, ',', "1,000,005"},
      {100000, '.', "100.000"},
      {-1, ',', "-1"},
      {-1234, ' ', "-1 234"},
      {-100200300, ',', "-100,200,300"},
      {INT64_MAX, ',', "9,223,372,036,854,775,807"},
      {INT64_MIN, ',', "-9,223,372,036,854,775,808"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatThousands(c.value, c.separator), c.expected) << c.value;
}

TEST(RoutinesNumbers, Int64ToStrAndZeroPad) {
  EXPECT_EQ(Int64ToStr(0), "0");
  EXPECT_EQ(Int64ToStr(-42), "-42");
  EXPECT_EQ(Int64ToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(Int64ToStr(INT64_MAX), "9223372036854775807");
  struct {
    int64_t value;
    int digits;
    const char *expected;
  } pads[] = {{5, 3, "005"}, {1234, 2, "34"}, {1234, 4, "1234"}, {0, 2, "00"},
              {7, 0, ""},    {-7, 3, "-007"}, {INT64_MIN, 3, "-808"}};
  // ZeroPad keeps the last digits digits of the magnitude, zero-padded, with the sign in front.
  // 1234 at 2 gives "34", -7 at 3 gives "-007", INT64_MIN at 3 gives "-808", and 0 digits give an
  // empty string.
  for (const auto &c : pads) EXPECT_EQ(ZeroPad(c.value, c.digits), c.expected) << c.value;
}

TEST(RoutinesNumbers, CompareMaxMin) {
  EXPECT_EQ(CompareInt64(1, 2), -1);
  EXPECT_EQ(CompareInt64(2, 1), 1);
  EXPECT_EQ(CompareInt64(INT64_MIN, INT64_MIN), 0);
  EXPECT_EQ(CompareInt64(INT64_MIN, INT64_MAX), -1);
  EXPECT_EQ(MaxInt64(-5, 3), 3);
  EXPECT_EQ(MinInt64(-5, 3), -5);
  EXPECT_EQ(MaxInt64(INT64_MIN, INT64_MAX), INT64_MAX);
}

TEST(RoutinesNumbers, BlankTextStopsAtZero) {
  // A zero byte stands before the x; blankness is judged only up to it, so the x is never seen.
  EXPECT_TRUE(IsBlankText(std::string(" \t\0x", 4)));
  EXPECT_FALSE(IsBlankText(" \tx"));
}

// TextWidth measures one line in the menu font on a memory device context; the tests check
// ShortenPath's output against it.
int TextWidth(const std::string &text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  RECT r{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  DeleteDC(dc);
  return r.right - r.left;
}

TEST(RoutinesScreen, ShortenPathFitsAndKeepsBothEnds) {
  const std::string path = "C:\\Program Files\\Quillory\\ClipsLib\\Some very long folder name\\"
                           "and another one\\Records & more.QuillClipsLib";
  // The result must fit in 250 as TextWidth measures it, contain an ellipsis and keep the file
  // name. Its ampersand must be doubled so it is not taken as an accelerator prefix.
  const std::string shortened = ShortenPath(path, 250);
  EXPECT_LE(TextWidth(shortened), 250) << shortened;
  EXPECT_NE(shortened.find("..."), std::string::npos) << shortened;
  EXPECT_NE(shortened.find("QuillClipsLib"), std::string::npos) << "the file name stays: " << shortened;
  EXPECT_NE(shortened.find("&&"), std::string::npos) << "ampersand doubled: " << shortened;

  EXPECT_EQ(ShortenPath("C:\\a.txt", 400), "C:\\a.txt");
  EXPECT_EQ(ShortenPath("", 100), "");
  // Texts the drawing call makes longer (an ellipsis in front of a short text) stay in bounds.
  for (const char *tiny : {"ab", "a", "\\\\", "x\\y"}) {
    // At width 1 every text is too wide, so the output may gain an ellipsis, but it may grow by at
    // most four characters.
    const std::string out = ShortenPath(tiny, 1);
    EXPECT_LE(out.size(), std::string(tiny).size() + 4) << tiny;
  }
  // Any length: 100,000 characters, at the default width.
  const std::string huge = "C:\\" + std::string(100000, 'x') + "\\end.txt";
  // Without a width, ShortenPath uses DefaultCaptionWidth, and the result may exceed it by one. A
  // 100,008-character path must come out under 600 characters and still end in the file name.
  const std::string cut = ShortenPath(huge);
  EXPECT_LE(TextWidth(cut), DefaultCaptionWidth() + 1);
  EXPECT_LT(cut.size(), 600u);
  EXPECT_EQ(cut.substr(cut.size() - 8), "\\end.txt") << cut;
}

TEST(RoutinesScreen, MetricsComeFromTheSystem) {
  // Each metric routine must return exactly what GetSystemMetrics reports for its index.
  EXPECT_EQ(ScreenWidth(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(ScreenHeight(), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(CursorWidth(), GetSystemMetrics(SM_CXCURSOR));
  EXPECT_EQ(CursorHeight(), GetSystemMetrics(SM_CYCURSOR));
  EXPECT_GT(ScreenWidth(), 0);
  EXPECT_GT(CursorWidth(), 0);
}

}  // namespace
