// The clips window's keystroke handler inside the test process: keystrokes sent to it as the
// keyboard monitor sends them, the pop-up read back from its last layout. Covers browsing the
// notes pages with a page source of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/intheair.h"
#include "settings/props.h"
#include "common/QLMessages.h"
#include "engine/ClipperSelection.h"
#include "engine/ClipperWnd.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/TestPaths.h"

using namespace testsupport;
using namespace selection;

namespace {

// Milliseconds each WaitUntil may take before the test fails.
constexpr DWORD Wait = 10000;
// Bits 31 and 30 set with a repeat count of 1, the shape of a key-up lParam.
constexpr LPARAM Released = static_cast<LPARAM>(0xC0000001u);

// The test's own page source. PageText uses at(), so an index past the vector throws instead of
// reading past it.
class Pages : public TSelectionPages {
 public:
  std::vector<std::string> texts;
  uint32_t PageCount() const override { return static_cast<uint32_t>(texts.size()); }
  std::string Title() const override { return "Kitchen"; }
  std::string PageText(uint32_t index) const override { return texts.at(index); }
};

class SelectionWindowTest : public CleanRegistryTest {
 protected:
  // The activation delay is cut to 50 ms so the pop-up shows soon after Shift. The clipboard is
  // emptied before the window is created.
  void SetUp() override {
    CleanRegistryTest::SetUp();
    ResetPropertiesToDefaults();
    ClipperActivationDelay = 50;
    clipper::Paused = false;
    InitPopupColours();
    ASSERT_TRUE(EmptyTheClipboard());
    programDir = MakeTempDir("selection");
    ASSERT_TRUE(wnd.Create(programDir));
  }
  // Detaches the page source before destroying the window and the pop-up, then removes the
  // temporary program directory.
  void TearDown() override {
    SetSelectionPages(nullptr);
    wnd.DestroyWnd();
    DonePopup();
    RemoveTree(programDir);
    ResetPropertiesToDefaults();
    CleanRegistryTest::TearDown();
  }

  // Waits until the window has captured the text as clip 0, the newest clip.
  void Copy(const std::string &text) {
    ASSERT_TRUE(SetClipboardText(text));
    ASSERT_TRUE(WaitUntil([&] { return wnd.Count() > 0 && wnd.Clip(0)->Text == text; }, Wait)) << text;
  }
  // Sends synchronously, so the handler's result comes back directly. The default lParam 1 is a
  // press with a repeat count of 1.
  LRESULT Key(WPARAM vk, LPARAM lParam = 1) {
    return SendMessageA(wnd.Handle(), WM_QL_KEYSTROKE, vk, lParam);
  }
  // Waits for both the selection flag and a visible pop-up, since the show happens only when the
  // activation timer fires.
  void HoldShiftUntilShown() {
    EXPECT_EQ(Key(VkShift), 0);
    ASSERT_TRUE(WaitUntil([] { return clipper::SelectionActive && PopupIsVisible(); }, Wait));
  }
  // Reads the body from the last layout only while the pop-up is visible, and returns an empty
  // string otherwise.
  static std::string Body() { return PopupIsVisible() ? LastPopupLayout().Body : std::string(); }

  std::string programDir;
  TClipperWnd wnd;
};

TEST_F(SelectionWindowTest, TabBrowsesTheNotesPagesAndEnterCopiesThePage) {
  Pages pages;
  pages.texts = {"soup", " \t\r\n", "bread"};
  SetSelectionPages(&pages);
  Copy("a clip");
  HoldShiftUntilShown();
  EXPECT_EQ(Body(), "a clip");

  // Tab switches from the clips to the pages, starting at page 0.
  EXPECT_EQ(Key(VkTab), 1);
  EXPECT_TRUE(wnd.BrowsePages);
  EXPECT_FALSE(wnd.BrowseStack);
  EXPECT_EQ(Body(), "soup");
  EXPECT_EQ(LastPopupLayout().Kind, PopupText);
  // Page 1 is only whitespace, so it shows the blank-page text. Right from page 2 wraps to 0, and
  // Left from 0 wraps back to 2.
  const struct { WPARAM key; uint32_t page; const char *body; } steps[] = {
      {VkRight, 1, "Selected page is empty or consists spaces only."},
      {VkRight, 2, "bread"},
      {VkRight, 0, "soup"},
      {VkLeft, 2, "bread"},
  };
  for (const auto &s : steps) {
    EXPECT_EQ(Key(s.key), 1);
    EXPECT_EQ(wnd.SelectedPage, s.page);
    EXPECT_EQ(Body(), s.body) << s.page;
  }
  char title[256] = "";
  GetWindowTextA(PopupWindow(), title, sizeof title);
  // The window title's first line is the page caption. Anything after a newline is cut off before
  // comparing.
  EXPECT_EQ(std::string(title).substr(0, std::string(title).find('\n')), "Kitchen - page 3 of 3");

  // Enter puts the page on the clipboard (not as the clips window's own write), so it is captured.
  EXPECT_EQ(Key(VkEnter), 1);
  EXPECT_FALSE(clipper::SelectionActive);
  EXPECT_TRUE(wnd.Armed) << "Shift is still down: the pop-up comes back";
  EXPECT_EQ(GetClipboardText().value_or(""), "bread");
  // The capture adds the page as a second clip, on top.
  ASSERT_TRUE(WaitUntil([&] { return wnd.Count() == 2 && wnd.Clip(0)->Text == "bread"; }, Wait));
  // It comes back on the clips, at the top, and the page is remembered.
  ASSERT_TRUE(WaitUntil([] { return clipper::SelectionActive; }, Wait));
  EXPECT_TRUE(wnd.BrowseStack);
  EXPECT_EQ(wnd.SelectedClip, 0u);
  EXPECT_EQ(wnd.SelectedPage, 2u);
  EXPECT_EQ(Body(), "bread");
  Key(VkShift, Released);
  EXPECT_FALSE(PopupIsVisible());
  EXPECT_FALSE(wnd.KeyHeld);
}

// Right selects "older" at index 1. Tab with no page source hides the pop-up, and Insert in that
// mode leaves the clipboard and the stack as they were.
TEST_F(SelectionWindowTest, WithoutPagesTabShowsNothingAndNothingIsPasted) {
  Copy("older");
  Copy("newer");
  HoldShiftUntilShown();
  EXPECT_EQ(Key(VkRight), 1);
  EXPECT_EQ(Body(), "older");
  EXPECT_EQ(Key(VkTab), 1);
  EXPECT_FALSE(PopupIsVisible()) << "a clip is shown while Insert would paste no clip";
  EXPECT_EQ(Key(VkRight), 1);
  EXPECT_EQ(Key(VkInsert), 0);
  EXPECT_EQ(GetClipboardText().value_or(""), "newer");
  EXPECT_EQ(wnd.Clip(0)->Text, "newer");
  // Tab back shows clip 1 again. Insert then pastes it and moves it to the top.
  EXPECT_EQ(Key(VkTab), 1);
  EXPECT_EQ(Body(), "older");
  EXPECT_EQ(Key(VkInsert), 0);
  EXPECT_EQ(GetClipboardText().value_or(""), "older");
  EXPECT_EQ(wnd.Clip(0)->Text, "older");
  EXPECT_EQ(Body(), "older") << "the pop-up follows the clip to the top";
  EXPECT_EQ(LastPopupLayout().Kind, PopupClip);
}

// A copy made while the pop-up shows updates its body. Pausing clears the selection, the held key
// and the armed state, and a key sent while paused is ignored.
TEST_F(SelectionWindowTest, PausingEndsTheSelectionAndANewCopyIsShownAtOnce) {
  Copy("first");
  HoldShiftUntilShown();
  Copy("second");
  EXPECT_TRUE(WaitUntil([] { return Body() == "second"; }, Wait)) << "the pop-up follows the stack";
  wnd.Pause();
  EXPECT_FALSE(clipper::SelectionActive);
  EXPECT_FALSE(PopupIsVisible());
  EXPECT_FALSE(wnd.KeyHeld);
  EXPECT_FALSE(wnd.Armed);
  EXPECT_EQ(Key(VkShift), 0);
  EXPECT_FALSE(wnd.KeyHeld) << "a paused engine ignores keys";
  wnd.Resume();
}

TEST_F(SelectionWindowTest, PicturesShowTheirSizeOrThatTheyAreBroken) {
  // A 300 x 100 picture: the box preview is 250 wide.
  std::string dib(sizeof(BITMAPINFOHEADER) + 300 * 3 * 100, '\x40');
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 300;
  header.biHeight = 100;
  header.biPlanes = 1;
  header.biBitCount = 24;
  memcpy(dib.data(), &header, sizeof header);
  ASSERT_TRUE(SetClipboardFormats({{CF_DIB, Bytes(dib.begin(), dib.end())}}));
  ASSERT_TRUE(WaitUntil([&] { return wnd.Count() == 1; }, Wait));
  HoldShiftUntilShown();
  EXPECT_EQ(Body(), "Actual size: 300 x 100 px\nPreview: 83%");
  EXPECT_TRUE(PopupWindow() && (LastPopupLayout().Width >= 250));
  Key(VkShift, Released);

  // A broken picture says so instead.
  BITMAPINFOHEADER bad = header;
  // A bit count of 7 with only the header and no pixels. The second capture brings the stack to 2
  // clips.
  bad.biBitCount = 7;
  std::string broken(reinterpret_cast<const char *>(&bad), sizeof bad);
  ASSERT_TRUE(SetClipboardFormats({{CF_DIB, Bytes(broken.begin(), broken.end())}}));
  ASSERT_TRUE(WaitUntil([&] { return wnd.Count() == 2; }, Wait));
  HoldShiftUntilShown();
  EXPECT_EQ(Body(), "Can not create preview.\nThis clip includes invalid image.");
  Key(VkShift, Released);
}

}  // namespace
