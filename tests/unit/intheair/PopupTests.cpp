// The pop-up window under Wine: kinds, layout numbers, timers, shape, placement, and that the
// window being typed in keeps the focus.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "pictures/intheair.h"
#include "settings/props.h"
#include "tests/support/ProgramRunner.h"

using testsupport::WaitUntil;

namespace {

// Pumps messages for a while: only for checking that something does NOT happen.
void PumpFor(DWORD ms) {
  // The predicate is never true, so each call waits for the whole time while messages are handled.
  WaitUntil([] { return false; }, ms);
}

// The typing window needs only default handling; it exists to hold the focus that each popup must
// leave alone.
LRESULT CALLBACK TypingProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Before each test, properties are reset to their defaults, the colours are initialised, the
// shared typing window is brought to the front and the cursor is parked. After each test, the
// popup is hidden and the properties are reset again, so that settings a test changes, such as
// QVTimeMultiplier or QuickViewBackground, do not reach later tests.
class PopupTest : public ::testing::Test {
 protected:
  // One window to type in for the whole suite: destroying a focused window costs Wine seconds.
  static void SetUpTestSuite() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TypingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PopupTestTypingWindow";
    RegisterClassA(&wc);
    typing_ = CreateWindowExA(0, wc.lpszClassName, "typing here", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              50, 500, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
  }
  static void TearDownTestSuite() { DestroyWindow(typing_); }

  void SetUp() override {
    ResetPropertiesToDefaults();
    InitPopupColours();
    SetForegroundWindow(typing_);
    SetFocus(typing_);
    // The wait's result is not asserted here; ExpectTypingWindowKeepsFocus checks the focus later,
    // where it matters.
    WaitUntil([] { return GetForegroundWindow() == typing_; }, 3000);
    // Keep the cursor still where the tests start so that the mouse watch does not fire.
    SetCursorPos(640, 900);
    // A short pump lets the cursor move be handled before a popup starts watching the mouse.
    PumpFor(20);
  }
  void TearDown() override {
    // Hiding here also covers a test that failed midway, so that no popup is left over for the
    // next test.
    HidePopup();
    ResetPropertiesToDefaults();
  }
  static int ScreenW() { return GetSystemMetrics(SM_CXSCREEN); }
  static int ScreenH() { return GetSystemMetrics(SM_CYSCREEN); }

  // Foreground, active and keyboard focus are all checked, because a popup could take any one of
  // them without the others.
  void ExpectTypingWindowKeepsFocus() {
    EXPECT_EQ(GetForegroundWindow(), typing_);
    EXPECT_EQ(GetActiveWindow(), typing_);
    EXPECT_EQ(GetFocus(), typing_);
  }

  static HWND typing_;
};
HWND PopupTest::typing_ = nullptr;

// A kind prefix counts only at position 0 and with exact case; a bare "[Info]" still sets the kind
// and leaves an empty rest.
TEST(PopupKinds, PrefixChoosesKindAndIsStripped) {
  const struct {
    const char *Text;
    int Kind;
    const char *Rest;
  } cases[] = {
      {"[Info]Empty clipboard.", PopupInfo, "Empty clipboard."},
      {"[Text]page", PopupText, "page"},
      {"[Clip]Actual size", PopupClip, "Actual size"},
      {"[Error]Too big", PopupError, "Too big"},
      {"plain", PopupPlain, "plain"},
      {" [Info]not at the start", PopupPlain, " [Info]not at the start"},
      {"[info]case matters", PopupPlain, "[info]case matters"},
      {"[Info]", PopupInfo, ""},
      {"", PopupPlain, ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(HintKindOf(c.Text), c.Kind) << c.Text;
    EXPECT_EQ(StripHintKind(c.Text), c.Rest) << c.Text;
  }
}

// For each of the five kinds, entries 0, 1, 5, 6, 7 and 14 are the same, and only entry 2, the
// body colour, differs. A kind of 5 or an entry of 15 lies outside the tables and yields 0.
TEST(PopupKinds, ColourTables) {
  InitPopupColours();
  const COLORREF body[5] = {RGB(64, 64, 64), RGB(0, 0, 128), RGB(32, 32, 32), RGB(32, 32, 32), RGB(64, 0, 0)};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(PopupColour(k, 0), RGB(128, 96, 144));
    EXPECT_EQ(PopupColour(k, 1), RGB(240, 240, 224));
    EXPECT_EQ(PopupColour(k, 2), body[k]) << k;
    EXPECT_EQ(PopupColour(k, 5), RGB(224, 224, 255));
    EXPECT_EQ(PopupColour(k, 6), RGB(208, 208, 248));
    EXPECT_EQ(PopupColour(k, 7), RGB(64, 64, 64));
    EXPECT_EQ(PopupColour(k, 14), RGB(208, 208, 208));
  }
  EXPECT_EQ(PopupColour(5, 0), 0u);
  EXPECT_EQ(PopupColour(0, 15), 0u);
}

TEST_F(PopupTest, OneWordMessageIsSmallAndNeverActivated) {
  // A duration of -1 asks for the automatic duration. A one-word message gets the fixed width of
  // 180, and the window's real size must match the reported layout.
  ShowPopup(100, 100, nullptr, "[Info]Hello", nullptr, nullptr, -1, PopupStayOnMouse);
  ASSERT_TRUE(PopupIsVisible());
  const TPopupLayout &L = LastPopupLayout();
  EXPECT_EQ(L.Kind, PopupInfo);
  EXPECT_EQ(L.Width, 180);
  EXPECT_GE(L.Height, 80);
  EXPECT_EQ(L.Body, "Hello");
  HWND popup = PopupWindow();
  const LONG_PTR ex = GetWindowLongPtrA(popup, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_EQ(GetWindowLongPtrA(popup, GWL_STYLE) & WS_CAPTION, 0);
  RECT wr{};
  GetWindowRect(popup, &wr);
  EXPECT_EQ(wr.right - wr.left, 180);
  EXPECT_EQ(wr.bottom - wr.top, L.Height);
  ExpectTypingWindowKeepsFocus();
  // Even a click on it does not take the focus.
  EXPECT_EQ(SendMessageA(popup, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(popup),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  PumpFor(100);
  ExpectTypingWindowKeepsFocus();
}

TEST_F(PopupTest, InfoMessageShowsTwoLinesWithoutItsPrefix) {
  ShowPopup(10, 10, nullptr, "[Info]Empty clipboard.\nThere is nothing to select from.", nullptr,
            nullptr, 0, PopupStayOnMouse);
  const TPopupLayout &L = LastPopupLayout();
  EXPECT_EQ(L.Kind, PopupInfo);
  EXPECT_EQ(L.Body, "Empty clipboard.\nThere is nothing to select from.");
  const SIZE one = MeasureText("Empty", nullptr);
  EXPECT_GT(L.BodyHeight, one.cy);  // two lines
  EXPECT_EQ(L.HideDelayMs, 0);      // duration 0: no hide timer
}

// The numbers show the factor applied twice: 100 characters give 3700 ms at factor 1.0, and 3700 ×
// 1.1 × 1.1 = 4477 ms at factor 1.1.
TEST_F(PopupTest, AutomaticDurationAppliesTheFactorTwice) {
  QVTimeMultiplier = 1.1f;
  // Short enough words so that nothing wraps: ten words of nine letters.
  std::string text;
  // Ten runs of nine equal letters are joined by '\n' and end in 'x': 9 × 10 + 10 = 100
  // characters.
  for (int i = 0; i < 10; ++i) text += std::string(9, 'a' + i) + (i < 9 ? "\n" : "x");
  ASSERT_EQ(text.size(), 100u);
  ShowPopup(10, 10, nullptr, "[Text]" + text, "Title", nullptr, -1, PopupStayOnMouse);
  EXPECT_EQ(LastPopupLayout().Body.size(), 100u);
  EXPECT_EQ(LastPopupLayout().HideDelayMs, 4477);
  QVTimeMultiplier = 1.0f;
  ShowPopup(10, 10, nullptr, "[Text]" + text, "Title", nullptr, -1, PopupStayOnMouse);
  EXPECT_EQ(LastPopupLayout().HideDelayMs, 3700);
}

TEST_F(PopupTest, OddSettingsStillShowAPopup) {
  // A NaN multiplier must give no hide timer, and the unknown background 7 falls back to the solid
  // style 1.
  QVTimeMultiplier = std::numeric_limits<float>::quiet_NaN();
  QuickViewBackground = 7;
  ShowPopup(10, 10, nullptr, "[Info]Odd settings", nullptr, nullptr, -1, PopupStayOnMouse);
  ASSERT_TRUE(PopupIsVisible());
  EXPECT_EQ(LastPopupLayout().HideDelayMs, 0);
  EXPECT_EQ(LastPopupLayout().Background, 1);  // solid, as by default
}

TEST_F(PopupTest, HideTimerClosesThePopup) {
  // A 150 ms duration starts the hide timer; once it fires, the window is destroyed as well as
  // hidden.
  ShowPopup(10, 10, nullptr, "Bye soon", nullptr, nullptr, 150, PopupStayOnMouse);
  ASSERT_TRUE(PopupIsVisible());
  EXPECT_TRUE(WaitUntil([] { return !PopupIsVisible(); }, 10000));
  EXPECT_EQ(PopupWindow(), nullptr);
}

TEST_F(PopupTest, TallBodyLosesItsLastLines) {
  std::string text = "[Text]";
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + "\r\n";
  ShowPopup(10, 10, nullptr, text, "A title", "", 0, PopupStayOnMouse);
  const TPopupLayout &L = LastPopupLayout();
  EXPECT_LE(L.BodyHeight, ScreenH() * 4 / 5 - L.TitleHeight - L.FooterHeight);
  EXPECT_GT(L.BodyHeight, ScreenH() / 2);
  EXPECT_EQ(L.Body.find("line 399"), std::string::npos);
  EXPECT_EQ(L.Body.rfind("line 0", 0), 0u);
  EXPECT_LE(L.Height, ScreenH());
  EXPECT_EQ(L.FooterHeight, 4);  // an empty footer still gets its band
}

TEST_F(PopupTest, EmptyBodyWithoutImageHidesThePopup) {
  ShowPopup(10, 10, nullptr, "[Info]Something", nullptr, nullptr, 0, PopupStayOnMouse);
  ASSERT_TRUE(PopupIsVisible());
  // A body that is only blanks once its prefix is removed counts as empty; with no image it hides
  // the visible popup and destroys the window. An empty text with no flags creates no window at
  // all.
  ShowPopup(10, 10, nullptr, "[Info] \r\n\t ", "title", nullptr, 0, PopupStayOnMouse);
  EXPECT_FALSE(PopupIsVisible());
  EXPECT_EQ(PopupWindow(), nullptr);
  ShowPopup(10, 10, nullptr, "", nullptr, nullptr, 0, 0);
  EXPECT_EQ(PopupWindow(), nullptr);
}

TEST_F(PopupTest, ImageSetsTheWidthAndTextGoesUnderIt) {
  // DonePopup first, so that LiveSurfaceCount starts without pictures the popup itself has loaded.
  DonePopup();  // starts without loaded pictures
  InitPopupColours();
  SurfacePtr picture = CreateSurface(250, 200, SurfaceOpaque);
  FillBox(picture->Context, 0, 0, 249, 199, RGB(0, 160, 0));
  const int before = LiveSurfaceCount();
  ShowPopup(10, 10, picture.get(), "[Clip]Actual size: 500 x 400 px\nPreview: 50%", "Clip 1 of 3",
            "", 0, PopupStayOnMouse | PopupImageAbove | PopupNoUnroll);
  const TPopupLayout &L = LastPopupLayout();
  // A 250-pixel picture makes the popup 264 wide, 14 more than the picture. The height adds the
  // body, the 200-pixel picture, 29, the title and the footer.
  EXPECT_EQ(L.Width, 264);
  EXPECT_EQ(L.MaxTextWidth, std::max(250, std::min(8 * 48, ScreenW() * 2 / 3)));
  EXPECT_EQ(L.Height, L.BodyHeight + 200 + 29 + L.TitleHeight + L.FooterHeight);
  // The picture is opaque in the window's shape.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(PopupWindow(), rgn), ERROR);
  // The picture starts 17 below the title and 7 from the left, so (7 + 125, imageTop + 100) is its
  // centre.
  const int imageTop = L.TitleHeight + 17;
  EXPECT_TRUE(PtInRegion(rgn, 7 + 125, imageTop + 100));
  DeleteObject(rgn);
  // Once hidden and done, nothing is kept alive but the caller's picture.
  HidePopup();
  // After hiding, at most two surfaces of the popup's own may still be loaded; after DonePopup
  // none may be.
  EXPECT_LE(LiveSurfaceCount(), before + 2) << "at most the decoration and the icon stay loaded";
  DonePopup();
  EXPECT_EQ(LiveSurfaceCount(), before);
  InitPopupColours();
}

// A popup taller than 200 unrolls: it starts with 60 revealed rows and grows until every row is
// shown, and then the window shape reaches the full height.
TEST_F(PopupTest, UnrollsToFullHeightThenStops) {
  std::string text = "[Text]";
  for (int i = 0; i < 30; ++i) text += "row " + std::to_string(i) + "\n";
  ShowPopup(10, 10, nullptr, text, "Unrolling", nullptr, 0, PopupStayOnMouse);
  const TPopupLayout &L = LastPopupLayout();
  ASSERT_GT(L.Height, 200);
  EXPECT_TRUE(L.Unrolling);
  EXPECT_EQ(PopupRevealedRows(), 60);
  ASSERT_TRUE(WaitUntil([&] { return PopupRevealedRows() == L.Height; }, 20000));
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(PopupWindow(), rgn), ERROR);
  RECT box{};
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box.bottom, L.Height);
  EXPECT_TRUE(PtInRegion(rgn, L.Width / 2, L.Height - 2));
  DeleteObject(rgn);

  // A show while visible is laid out at full height at once.
  ShowPopup(10, 10, nullptr, text + "more", "Again", nullptr, 0, PopupStayOnMouse);
  EXPECT_FALSE(LastPopupLayout().Unrolling);
  EXPECT_EQ(PopupRevealedRows(), LastPopupLayout().Height);
  ExpectTypingWindowKeepsFocus();
}

TEST_F(PopupTest, NoUnrollFlagShowsEveryRowAtOnce) {
  std::string text = "[Text]";
  for (int i = 0; i < 30; ++i) text += "row " + std::to_string(i) + "\n";
  ShowPopup(10, 10, nullptr, text, "Whole", nullptr, 0, PopupStayOnMouse | PopupNoUnroll);
  EXPECT_FALSE(LastPopupLayout().Unrolling);
  EXPECT_EQ(PopupRevealedRows(), LastPopupLayout().Height);
}

// For each background style, the shape is probed right of the text. Row TitleHeight + 10 is in the
// shape only for style 1. Row TitleHeight + 11, the bottom-left border and the footer band are
// present for styles 0 and 1. The kind icon is always present, and the top-left corner never is.
TEST_F(PopupTest, BackgroundStylesShapeTheWindow) {
  for (int style = 0; style <= 2; ++style) {
    QuickViewBackground = style;
    ShowPopup(10, 10, nullptr, "[Info]Shape test\nsecond line", "Title", "footer", 0,
              PopupStayOnMouse | PopupNoUnroll);
    const TPopupLayout &L = LastPopupLayout();
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(PopupWindow(), rgn), ERROR) << style;
    const int stripedRow = L.TitleHeight + 10, keptRow = L.TitleHeight + 11;
    const int x = L.Width - 40;  // right of the text
    EXPECT_EQ(PtInRegion(rgn, x, stripedRow) != 0, style == 1) << "style " << style;
    EXPECT_EQ(PtInRegion(rgn, x, keptRow) != 0, style != 2) << "style " << style;
    EXPECT_EQ(PtInRegion(rgn, 0, L.Height - 1) != 0, style != 2) << "border, style " << style;
    EXPECT_EQ(L.FooterHeight > 0, style != 2) << "footer only with a background";
    EXPECT_FALSE(PtInRegion(rgn, 2, 2)) << "above the body, left of the decoration";
    EXPECT_TRUE(PtInRegion(rgn, L.Width - 17, 12)) << "the kind icon, style " << style;
    DeleteObject(rgn);
    HidePopup();
  }
}

// The corner flags keep a 3-pixel margin from the screen edges. PopupNearPoint places the popup
// one cursor width right of the point, or flips it to the left when it would pass the right edge,
// as it does for ScreenW() - 10, and centres it vertically on the cursor height. Without flags,
// (5000, -50) is pushed back to 3 from the right edge and to the top.
TEST_F(PopupTest, PlacementCornersAndNextToThePoint) {
  const int cw = GetSystemMetrics(SM_CXCURSOR), ch = GetSystemMetrics(SM_CYCURSOR);
  const struct {
    int X, Y, Flags;
  } cases[] = {{500, 500, PopupTopLeft}, {500, 500, PopupBottomLeft}, {500, 500, PopupTopRight},
               {500, 500, PopupBottomRight}, {400, 300, PopupNearPoint},
               {ScreenW() - 10, 300, PopupNearPoint}, {5000, -50, 0}};
  for (const auto &c : cases) {
    ShowPopup(c.X, c.Y, nullptr, "[Info]Where am I", nullptr, nullptr, 0,
              c.Flags | PopupStayOnMouse | PopupNoUnroll);
    const TPopupLayout &L = LastPopupLayout();
    int ex = c.X, ey = c.Y;
    switch (c.Flags) {
      case PopupTopLeft: ex = 3, ey = 3; break;
      case PopupBottomLeft: ex = 3, ey = ScreenH() - L.Height - 3; break;
      case PopupTopRight: ex = ScreenW() - L.Width - 3, ey = 3; break;
      case PopupBottomRight: ex = ScreenW() - L.Width - 3, ey = ScreenH() - L.Height - 3; break;
      case PopupNearPoint:
        ex = c.X + cw + L.Width > ScreenW() ? c.X - L.Width - cw : c.X + cw;
        ey = c.Y - ch / 2;
        break;
      default: ex = ScreenW() - L.Width - 3, ey = 0; break;  // pushed back on screen
    }
    EXPECT_EQ(L.X, ex) << c.X << "," << c.Y << " flags " << c.Flags;
    EXPECT_EQ(L.Y, ey) << c.X << "," << c.Y << " flags " << c.Flags;
    RECT wr{};
    GetWindowRect(PopupWindow(), &wr);
    EXPECT_EQ(wr.left, ex);
    EXPECT_EQ(wr.top, ey);
    HidePopup();
  }
}

// With PopupStayOnMouse a large move leaves the popup shown. Without it, a 2-pixel move is
// tolerated, but a move of three cursor widths hides the popup, and the focus still stays with the
// typing window.
TEST_F(PopupTest, MouseWatchHidesUnlessAskedToStay) {
  ShowPopup(10, 10, nullptr, "[Info]Stay", nullptr, nullptr, 0, PopupStayOnMouse);
  SetCursorPos(100, 100);
  PumpFor(300);
  EXPECT_TRUE(PopupIsVisible()) << "flag 64 keeps it";
  HidePopup();

  SetCursorPos(640, 900);
  PumpFor(20);
  ShowPopup(10, 10, nullptr, "[Info]Go away", nullptr, nullptr, 0, 0);
  ASSERT_TRUE(PopupIsVisible());
  SetCursorPos(642, 902);  // a small move is allowed
  PumpFor(200);
  EXPECT_TRUE(PopupIsVisible());
  SetCursorPos(640 + 3 * GetSystemMetrics(SM_CXCURSOR), 900);
  EXPECT_TRUE(WaitUntil([] { return !PopupIsVisible(); }, 10000));
  ExpectTypingWindowKeepsFocus();
}

TEST_F(PopupTest, MouseButtonHidesUnlessAskedToStay) {
  // Each press is matched by a release, so that no button is left held down for later tests.
  auto button = [](DWORD flag) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flag;
    return SendInput(1, &in, sizeof in) == 1;
  };
  ShowPopup(10, 10, nullptr, "[Info]Click away", nullptr, nullptr, 0, PopupStayOnMouse);
  ASSERT_TRUE(button(MOUSEEVENTF_RIGHTDOWN));
  PumpFor(200);
  EXPECT_TRUE(PopupIsVisible()) << "flag 64 keeps it";
  ASSERT_TRUE(button(MOUSEEVENTF_RIGHTUP));
  HidePopup();

  ShowPopup(10, 10, nullptr, "[Info]Click away", nullptr, nullptr, 0, 0);
  ASSERT_TRUE(PopupIsVisible());
  ASSERT_TRUE(button(MOUSEEVENTF_RIGHTDOWN));
  EXPECT_TRUE(WaitUntil([] { return !PopupIsVisible(); }, 10000));
  ASSERT_TRUE(button(MOUSEEVENTF_RIGHTUP));
}

// Before InitPopupColours, ShowPopup creates nothing. The PopupByHint flag is reported back by
// PopupShownByHint. The colours are initialised again at the end so that TearDown and later tests
// start from a ready popup.
TEST_F(PopupTest, NothingBeforeInitialisationAndAfterDone) {
  DonePopup();
  ShowPopup(10, 10, nullptr, "[Info]Not yet", nullptr, nullptr, 0, PopupStayOnMouse);
  EXPECT_EQ(PopupWindow(), nullptr);
  EXPECT_FALSE(PopupIsVisible());
  InitPopupColours();
  ShowPopup(10, 10, nullptr, "[Info]Now", nullptr, nullptr, 0, PopupStayOnMouse | PopupByHint);
  EXPECT_TRUE(PopupIsVisible());
  EXPECT_TRUE(PopupShownByHint());
  DonePopup();
  EXPECT_EQ(PopupWindow(), nullptr);
  InitPopupColours();
}

}  // namespace
