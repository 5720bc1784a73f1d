/*
 * Tests the shared helpers in routines.h: blank tests, ampersand escaping, shortening a caption to
 * a pixel width, menu items, clipboard text and the menu font. ShortenCaption is checked against
 * ShortenCaptionByHand, a reference that measures with GDI after every character, on fixed and
 * random texts. The menu, clipboard and font tests read back through Win32 what the helpers set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "common/routines.h"
#include "tests/support/ClipboardHelpers.h"

namespace {

using namespace std::string_literals;

TEST(Routines, BlankCharsAndTexts) {
  for (char c : {' ', '\n', '\r', '\t'}) EXPECT_TRUE(IsBlankChar(c)) << int(c);
  // Only space, LF, CR and tab are blank. IsBlankText stops at the first NUL, so "\0abc" is blank
  // and "x\0" is not.
  for (char c : {'a', '\0', '\v', '\f', '\xA0', '\x1A'}) EXPECT_FALSE(IsBlankChar(c)) << int(c);
  const struct {
    std::string text;
    bool blank;
  } cases[] = {
      {"", true},         {" \t\r\n", true}, {"  x ", false},       {"\xA0", false},
      {"\0abc"s, true},   {" \0x"s, true},   {"x\0"s, false},       {"\r\n\r\n.", false},
  };
  for (const auto &c : cases) EXPECT_EQ(IsBlankText(c.text), c.blank) << c.text;
}

TEST(Routines, EscapeAmpersands) {
  EXPECT_EQ(EscapeAmpersands(""), "");
  // Each & is doubled, so a menu shows it as text instead of a mnemonic.
  EXPECT_EQ(EscapeAmpersands("a&b&&c&"), "a&&b&&&&c&&");
}

// The caption as the menus shortened it first: measuring after every appended character and
// before every removal with GetTextExtentPoint32.
std::string ShortenCaptionByHand(std::string_view text, int width) {
  // A blank text gives ten spaces.
  if (IsBlankText(text)) return std::string(10, ' ');
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  auto measure = [&](const std::string &s) {
    SIZE size = {};
    GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &size);
    return static_cast<int>(size.cx);
  };
  // The room needed for "...", taken as a third of nine dots.
  const int spare = measure(".........") / 3;
  std::string result;
  // Leading blanks are skipped. Only the first line is used, ending at CR, LF or NUL, and each &
  // is doubled before measuring.
  size_t i = 0;
  while (i < text.size() && IsBlankChar(text[i])) ++i;
  std::string answer;
  bool done = false;
  for (; i < text.size() && text[i] != '\0'; ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r') break;
    result += c;
    if (c == '&') result += '&';
    if (measure(result) > width) {
      // If a blank overflows, trailing blanks are trimmed and the caption ends at the word before,
      // with no dots.
      if (IsBlankChar(c)) {
        while (!result.empty() && IsBlankChar(result.back())) result.pop_back();
        answer = result;
      } else {
        // Otherwise characters are dropped from the end, a doubled && as one, until the text fits
        // and either ends in a blank (kept without dots) or leaves room for "...".
        while (!result.empty()) {
          int w = measure(result);
          if (w <= width) {
            if (IsBlankChar(result.back())) {
              answer = result;
              done = true;
              break;
            }
            if (width - w >= spare) break;
          }
          result.erase(result.size() - (result.back() == '&' && result.size() >= 2 ? 2 : 1));
        }
        if (!done) answer = result + "...";
      }
      done = true;
      break;
    }
  }
  // The whole line fits.
  if (!done) answer = result;
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return answer;
}

TEST(Routines, ShortenCaptionTable) {
  EXPECT_EQ(ShortenCaption("", 100), std::string(10, ' '));
  EXPECT_EQ(ShortenCaption(" \r\n\t ", 100), std::string(10, ' '));
  // Leading blank lines are skipped and only the first line is kept.
  EXPECT_EQ(ShortenCaption("  \r\n  first line\r\nsecond", 400), "first line");
  EXPECT_EQ(ShortenCaption("Tom & Jerry", 400), "Tom && Jerry");
  const std::string longText(300, 'W');
  const std::string cut = ShortenCaption(longText, 120);
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_LT(cut.size(), longText.size());
  // A blank that overflows cuts the caption at the word before it, without dots.
  const std::string words = ShortenCaption("word word word word word word word word word word", 90);
  EXPECT_NE(words.back(), '.');
  EXPECT_EQ(words, ShortenCaptionByHand("word word word word word word word word word word", 90));
  // Without a width, ShortenCaption uses the default set here. Refreshing resets the default to
  // 2/7 of the screen width.
  SetDefaultCaptionWidth(200);
  EXPECT_EQ(ShortenCaption(longText), ShortenCaption(longText, 200));
  RefreshDefaultCaptionWidth();
  EXPECT_EQ(DefaultCaptionWidth(), GetSystemMetrics(SM_CXSCREEN) * 2 / 7);
}

TEST(Routines, ShortenCaptionMatchesMeasuringEachStep) {
  std::mt19937 random(7);
  const char alphabet[] = "aiWm .,&&-\t\r\nLorem ipsum dolor sit amet";
  // sizeof minus 2 keeps the final NUL out of the picks.
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2), length(0, 80), width(1, 260);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
    const int w = width(random);
    ASSERT_EQ(ShortenCaption(text, w), ShortenCaptionByHand(text, w)) << "'" << text << "' " << w;
  }
  // Lines far longer than any width, only a prefix of which is measured: narrow characters,
  // control characters and the upper half of the code page among them.
  const char wide[] = "il.'|\x01\x7f\xe9\xfc\xa0 WMmw&&\tabc";
  std::uniform_int_distribution<int> pickWide(0, sizeof wide - 2), longLength(100, 700), anyWidth(1, 600);
  for (int round = 0; round < 60; ++round) {
    std::string text;
    for (int n = longLength(random); n > 0; --n) text += wide[pickWide(random)];
    const int w = anyWidth(random);
    ASSERT_EQ(ShortenCaption(text, w), ShortenCaptionByHand(text, w)) << "'" << text << "' " << w;
  }
  // A line of characters narrower than the narrowest printable one is measured whole.
  const std::string controls(400, '\x01');
  // Control characters get checked where the whole line is measured.
  EXPECT_EQ(ShortenCaption(controls, 50), ShortenCaptionByHand(controls, 50));
}

TEST(Routines, MenuItemsCarryTagCommandAndDefault) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 900, "inner");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "sub");
  // Position -1 appends and 0 inserts first. The bool marks the default item, followed by a tag
  // and a command ID. MenuItemTag finds the tag by position when its third argument is true, and
  // by command when it is false.
  ASSERT_TRUE(AddMenuItem(menu, -1, "last", false, 7, 101, -1));
  ASSERT_TRUE(AddMenuItem(menu, 0, "first", true, 3, 102, -1));
  ASSERT_TRUE(AddMenuSeparator(menu, 1));
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  char text[32] = {};
  GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "first");
  EXPECT_EQ(GetMenuItemID(menu, 0), 102u);
  EXPECT_EQ(MenuItemTag(menu, 0, true), 3u);
  EXPECT_EQ(MenuItemTag(menu, 101, false), 7u);
  EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MFS_DEFAULT);
  EXPECT_FALSE(GetMenuState(menu, 3, MF_BYPOSITION) & MFS_DEFAULT);
  EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);

  // ClearSubmenu removes every item and destroys submenus, but the menu itself stays.
  ClearSubmenu(menu);
  EXPECT_EQ(GetMenuItemCount(menu), 0);
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_TRUE(IsMenu(menu));
  DestroyMenu(menu);
}

TEST(Routines, ThousandsOfItemsShareTheirImage) {
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP picture = CreateBitmap(16, 16, 1, 32, nullptr);
  ASSERT_EQ(ImageList_Add(images, picture, nullptr), 0);
  HMENU menu = CreatePopupMenu();
  // All 3000 items use image 0, and the first and last share one bitmap handle.
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(AddMenuItem(menu, -1, "x", false, i, 0, 0, images));
  MENUITEMINFOA first = {}, last = {};
  first.cbSize = last.cbSize = sizeof first;
  first.fMask = last.fMask = MIIM_BITMAP;
  GetMenuItemInfoA(menu, 0, TRUE, &first);
  GetMenuItemInfoA(menu, 2999, TRUE, &last);
  EXPECT_NE(first.hbmpItem, nullptr);
  EXPECT_EQ(first.hbmpItem, last.hbmpItem);
  ClearSubmenu(menu);
  DestroyMenu(menu);
  DeleteObject(picture);
  ImageList_Destroy(images);
}

TEST(Routines, PutTextOnClipboard) {
  // The text ends at its first NUL, and an empty string is still put on the clipboard.
  ASSERT_TRUE(PutTextOnClipboard("abc\r\ndef\0ignored"s, nullptr, true));
  EXPECT_EQ(testsupport::GetClipboardText(), "abc\r\ndef");
  ASSERT_TRUE(PutTextOnClipboard("", nullptr, true));
  EXPECT_EQ(testsupport::GetClipboardText(), "");
}

// While another program holds the clipboard open, nothing is set and what it holds stays.
TEST(Routines, PutTextOnClipboardLeavesABusyClipboardAlone) {
  ASSERT_TRUE(PutTextOnClipboard("before", nullptr, true));
  HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    HWND owner = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The helper thread opens the clipboard with its own window, retrying up to 250 times at 20
    // ms, then holds it until released.
    for (int i = 0; i < 250 && !OpenClipboard(owner); ++i) Sleep(20);
    holding = GetOpenClipboardWindow() == owner;
    SetEvent(opened);
    WaitForSingleObject(release, 10000);
    CloseClipboard();
    DestroyWindow(owner);
  });
  WaitForSingleObject(opened, 10000);
  EXPECT_TRUE(holding);
  // While another window holds the clipboard, the call fails and "before" stays.
  EXPECT_FALSE(PutTextOnClipboard("after", nullptr, true));
  SetEvent(release);
  holder.join();
  EXPECT_EQ(testsupport::GetClipboardText(), "before");
  CloseHandle(opened);
  CloseHandle(release);
}

TEST(Routines, MenuFontIsTheSystemMenuFont) {
  HFONT font = MenuFont();
  ASSERT_NE(font, nullptr);
  // Repeated calls return the same handle, whose face and height match the system menu font.
  EXPECT_EQ(MenuFont(), font);
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  LOGFONTA used = {};
  GetObjectA(font, sizeof used, &used);
  EXPECT_STREQ(used.lfFaceName, metrics.lfMenuFont.lfFaceName);
  EXPECT_EQ(used.lfHeight, metrics.lfMenuFont.lfHeight);
}

}  // namespace
