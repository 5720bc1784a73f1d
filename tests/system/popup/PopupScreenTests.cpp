// The pop-up as it appears on the screen: an "[Info]" message, a text clip and a picture clip
// with each background style, over a window of a known colour. The screen is read back to check
// the shape; with QL_SHOT_WATCH set (tools/popup-shots.sh), each scene is also saved as a PNG by
// a watcher on the host that turns request files into screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pictures/intheair.h"
#include "settings/props.h"
#include "pictures/imgmngr_preview.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/SampleImages.h"
#include "tests/support/Screenshots.h"
#include "tests/support/Typist.h"

using testsupport::WaitUntil;

namespace {

const COLORREF Backdrop = RGB(70, 110, 160);

LRESULT CALLBACK BackdropProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) {
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH b = CreateSolidBrush(Backdrop);
    FillRect(reinterpret_cast<HDC>(w), &rc, b);
    DeleteObject(b);
    return 1;
  }
  return DefWindowProcA(h, m, w, l);
}

void PumpFor(DWORD ms) { WaitUntil([] { return false; }, ms); }

// Reads one pixel of what the screen shows.
COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 1, 1);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, 1, 1, screen, x, y, SRCCOPY);
  const COLORREF c = GetPixel(mem, 0, 0);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return c;
}

// A picture brick with something to recognise: a gradient, a disc and a frame.
std::vector<uint8_t> SampleDib(int w, int h) {
  return testsupport::MakeDib24(w, h, [w, h](int x, int y, uint8_t *bgr) {
    const int dx = x - w / 2, dy = y - h / 2;
    const bool disc = dx * dx + dy * dy < (h / 3) * (h / 3);
    const bool frame = x < 12 || y < 12 || x >= w - 12 || y >= h - 12;
    uint8_t r = uint8_t(255 * x / w), g = uint8_t(80 + 120 * y / h), b = 200;
    if (disc) r = 250, g = 200, b = 40;
    if (frame) r = 40, g = 40, b = 90;
    bgr[0] = b;
    bgr[1] = g;
    bgr[2] = r;
  });
}

void Screenshot(const std::string &name) { testsupport::RequestScreenshot("popup-" + name); }

class PopupScreen : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = BackdropProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PopupScreenBackdrop";
    RegisterClassA(&wc);
    backdrop_ = CreateWindowExA(0, wc.lpszClassName, "backdrop", WS_POPUP | WS_VISIBLE, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                nullptr, nullptr, wc.hInstance, nullptr);
    UpdateWindow(backdrop_);
  }
  static void TearDownTestSuite() { DestroyWindow(backdrop_); }
  void SetUp() override {
    ResetPropertiesToDefaults();
    InitPopupColours();
    SetForegroundWindow(backdrop_);
    SetCursorPos(20, 1000);
    QuickViewBackground = GetParam();
  }
  void TearDown() override {
    HidePopup();
    PumpFor(50);
  }

  // Shows the pop-up as the keyboard selection does and waits until it is on the screen.
  void Show(const ImageSurface *image, const std::string &text, const char *title, const char *footer) {
    const int flags = PopupStayOnMouse | PopupNoUnroll | (image ? PopupImageAbove : 0);
    ShowPopup(GetSystemMetrics(SM_CXSCREEN) * 3 / 4, 3, image, text, title, footer, 0, flags);
    ASSERT_TRUE(PopupIsVisible());
    const TPopupLayout &L = LastPopupLayout();
    // The kind icon shows with every style; the body's background, right of the text on a row
    // that stripes never touch, with styles 0 and 1.
    ASSERT_TRUE(WaitUntil([&] {
      return ScreenPixel(L.X + L.Width - 17, L.Y + 12) != Backdrop &&
             (GetParam() == 2 || ScreenPixel(L.X + L.Width - 3, L.Y + L.TitleHeight + 11) == RGB(240, 240, 224));
    }, 5000)) << "the pop-up never reached the screen";
    EXPECT_EQ(GetForegroundWindow(), backdrop_) << "the pop-up took the focus";
  }

  // What the window shape lets through, checked on the real screen.
  void ExpectShape() {
    const TPopupLayout &L = LastPopupLayout();
    const int x = L.X + L.Width - 3;
    const COLORREF striped = ScreenPixel(x, L.Y + L.TitleHeight + 10);
    const COLORREF kept = ScreenPixel(x, L.Y + L.TitleHeight + 11);
    const COLORREF aboveBody = ScreenPixel(L.X + 2, L.Y + 2);
    EXPECT_EQ(aboveBody, Backdrop) << "rows above the body are see-through left of the decoration";
    switch (GetParam()) {
      case 0:
        EXPECT_EQ(striped, Backdrop);
        EXPECT_EQ(kept, RGB(240, 240, 224));
        break;
      case 1:
        EXPECT_EQ(striped, RGB(240, 240, 224));
        EXPECT_EQ(kept, RGB(240, 240, 224));
        EXPECT_EQ(ScreenPixel(L.X, L.Y + L.Height - 1), RGB(128, 96, 144)) << "border";
        break;
      default:
        EXPECT_EQ(striped, Backdrop);
        EXPECT_EQ(kept, Backdrop);
        EXPECT_EQ(ScreenPixel(L.X, L.Y + L.Height - 1), Backdrop) << "no border without background";
    }
  }

  static HWND backdrop_;
};
HWND PopupScreen::backdrop_ = nullptr;

TEST_P(PopupScreen, InfoMessage) {
  Show(nullptr, "[Info]Empty clipboard.\nThere is nothing to select from.", nullptr, nullptr);
  ExpectShape();
  Screenshot("info-style" + std::to_string(GetParam()));
}

TEST_P(PopupScreen, TextClip) {
  Show(nullptr,
       "[Clip]Dear team,\r\nthe quarterly figures are attached. Please check the totals in the "
       "second table before Friday; the regional numbers still use last year's exchange rates.\r\n"
       "\r\n\tThanks, Mia",
       "Clip 2 of 7 (4 formats)", "");
  ExpectShape();
  Screenshot("text-style" + std::to_string(GetParam()));
}

// The longest text a clip preview shows, wrapped to many lines and cut at the screen's height.
TEST_P(PopupScreen, LongTextClip) {
  std::string text = "[Clip]";
  for (int i = 0; text.size() < 4096 + 6; ++i) text += "word" + std::to_string(i % 1000) + " ";
  text.resize(4096 + 6);
  Show(nullptr, text, "Clip 1 of 1 (2 formats)", "");
  ExpectShape();
  Screenshot("longtext-style" + std::to_string(GetParam()));
}

TEST_P(PopupScreen, PictureClip) {
  const std::vector<uint8_t> dib = SampleDib(800, 600);
  TPreviewFacts facts;
  SurfacePtr picture = BuildPreviewFromBricks(TPictureBricks{dib.data(), dib.size(), nullptr, 0}, 8,
                                              TPreviewMode::Box, &facts, RGB(224, 240, 240));
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->Width, 250);
  Show(picture.get(), "[Clip]Actual size: 800 x 600 px\nPreview: 31%", "Clip 1 of 7 (3 formats)", "");
  ExpectShape();
  const TPopupLayout &L = LastPopupLayout();
  // The picture's disc is in the middle of the picture, on the screen.
  const int px = L.X + (L.Width - 250) / 2 + 125, py = L.Y + L.TitleHeight + 17 + picture->Height / 2;
  const COLORREF c = ScreenPixel(px, py);
  EXPECT_GT(GetRValue(c), 200);
  EXPECT_LT(GetBValue(c), 100);
  Screenshot("picture-style" + std::to_string(GetParam()));
}

TEST_P(PopupScreen, ErrorMessageNextToTheCursor) {
  ShowPopup(600, 500, nullptr,
            "[Error]Currently allocated on clipboard clip is too big to be stored in the clips stack. "
            "But you can paste it by Ctrl+V or other usual method.",
            nullptr, nullptr, 0, PopupStayOnMouse | PopupNoUnroll | PopupNearPoint);
  ASSERT_TRUE(PopupIsVisible());
  PumpFor(200);
  EXPECT_EQ(GetForegroundWindow(), backdrop_);
  Screenshot("error-style" + std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, PopupScreen, ::testing::Values(0, 1, 2));

// Another program is being typed in while the pop-up shows, unrolls and changes: every key still
// reaches that program, which stays in the foreground.
TEST(PopupWhileTyping, TheTypedInProgramKeepsTheKeyboard) {
  ResetPropertiesToDefaults();
  InitPopupColours();
  testsupport::Typist typist;
  ASSERT_TRUE(typist.Started());
  ASSERT_TRUE(typist.Focus());
  typist.Clear();
  std::string text = "[Text]";
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + " of the page\n";
  ShowPopup(900, 3, nullptr, text, "Notes - page 1 of 2", "", 0, PopupStayOnMouse);
  ASSERT_TRUE(PopupIsVisible());
  ASSERT_TRUE(testsupport::TypeKeys("abc"));
  EXPECT_TRUE(typist.WaitForChars("abc"));
  // A second show re-lays the window out while it is visible.
  ShowPopup(900, 3, nullptr, "[Info]Selected page is empty or consists spaces only.", "Notes", "", 0,
            PopupStayOnMouse);
  ASSERT_TRUE(testsupport::TypeKeys("xyz"));
  EXPECT_TRUE(typist.WaitForChars("abcxyz"));
  EXPECT_EQ(GetForegroundWindow(), typist.Window());
  EXPECT_TRUE(PopupIsVisible());
  HidePopup();
  ASSERT_TRUE(testsupport::TypeKeys("q"));
  EXPECT_TRUE(typist.WaitForChars("abcxyzq"));
  EXPECT_EQ(GetForegroundWindow(), typist.Window());
}

}  // namespace
