// The real Quillory.exe in the virtual desktop's taskbar: its tray icon, the icon's callback and
// the tray menu, read from inside the program by the menu reader hook and driven by keys.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/registry.h"
#include "notes/WhereIsYourSmileRes.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/MenuReader.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SpineViewer.h"
#include "tests/support/Typist.h"

namespace {

using namespace testsupport;

constexpr DWORD Patience = 15000;
constexpr char ClipperKey[] = "Software\\Tallowmere team\\Quillory\\Properties\\Clipper";

std::optional<uint32_t> ReadNumber(const char *key, const char *name) {
  auto raw = ReadRawValue(HKEY_LOCAL_MACHINE, key, name);
  if (!raw || raw->bytes.empty() || raw->bytes.size() > 4) return std::nullopt;
  uint32_t value = 0;
  memcpy(&value, raw->bytes.data(), raw->bytes.size());
  return value;
}

// NIM_MODIFY without flags succeeds exactly while the program's icon exists.
bool IconExists(HWND mainWindow) {
  NOTIFYICONDATAA nid{};
  nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
  nid.hWnd = mainWindow;
  nid.uID = 0;
  return Shell_NotifyIconA(NIM_MODIFY, &nid) != FALSE;
}

bool DeleteIcon(HWND mainWindow) {
  NOTIFYICONDATAA nid{};
  nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
  nid.hWnd = mainWindow;
  return Shell_NotifyIconA(NIM_DELETE, &nid) != FALSE;
}

// The pixels of the taskbar's right end, where the notification area shows the icons.
std::vector<COLORREF> TrayAreaPixels() {
  std::vector<COLORREF> pixels;
  HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
  RECT r{};
  if (!tray || !GetWindowRect(tray, &r)) return pixels;
  HDC screen = GetDC(nullptr);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.right - 48; x < r.right; ++x) pixels.push_back(GetPixel(screen, x, y));
  ReleaseDC(nullptr, screen);
  return pixels;
}

std::string PopupText(DWORD processId) {
  HWND popup = FindProcessWindow(processId, "TICanFly");
  if (!popup || !IsWindowVisible(popup)) return "";
  char text[4096] = "";
  GetWindowTextA(popup, text, sizeof text);
  return text;
}

// The items of the submenu whose top-level caption is `caption`.
std::vector<MenuLine> SubmenuNamed(const std::vector<MenuLine> &lines, const std::string &caption) {
  size_t at = 0;
  while (at < lines.size() && !(lines[at].depth == 0 && lines[at].text == caption)) ++at;
  return SubmenuLines(lines, at);
}

class TrayTest : public CleanRegistryTest {
 protected:
  void SetUp() override {
    CleanRegistryTest::SetUp();
    // The notification area exists only in a virtual desktop: without it nothing here means much.
    ASSERT_NE(FindWindowA("Shell_TrayWnd", nullptr), nullptr)
        << "no taskbar: the tray tests need a Wine virtual desktop";
    ASSERT_TRUE(EmptyTheClipboard());
  }
  void Start() {
    if (!program) program = std::make_unique<ProgramUnderTest>("tray");
    ASSERT_TRUE(program->Start());
    main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return (clips = ClipsWindowOf(program->ProcessId())) != nullptr; },
                          Patience));
    ASSERT_TRUE(reader.Attach(main));
  }
  // Starts on a records file "<name>.QuillClipsLib" of three records: first, second, third.
  void StartWithRecordsFile(const std::string &name) {
    program = std::make_unique<ProgramUnderTest>("tray");
    const std::string lib = program->Dir() + "\\ClipsLib";
    CreateDirectoryA(lib.c_str(), nullptr);
    const std::string path = lib + "\\" + name + ".QuillClipsLib";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string bytes =
        "#0 begin\r\n  first\r\n#0 end\r\n#1 begin\r\n  second\r\n#1 end\r\n#2 begin\r\n  third\r\n#2 end\r\n";
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    RegWriteString(HKEY_LOCAL_MACHINE, "Software\\Tallowmere team\\Quillory\\Properties\\WhereIsYourSmile",
                   "NotesFilePath", true, path.c_str());
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  void TearDown() override {
    CloseMenu();
    if (program) {
      EXPECT_TRUE(program->Stop());
    }
    program.reset();
    CleanRegistryTest::TearDown();
  }

  uint32_t Count() { return static_cast<uint32_t>(AskOwner(clips, WM_QL_GETCLIPSCOUNT)); }
  bool Paused() { return ReadNumber(ClipperKey, "Paused").value_or(0) != 0; }

  void Copy(const std::string &text) {
    const uint32_t before = Count();
    ASSERT_TRUE(SetClipboardText(text));
    ASSERT_TRUE(WaitUntil([&] { return TopClipText() == text && Count() >= std::min(before + 1, 256u); },
                          Patience))
        << text;
  }

  std::vector<MenuLine> OpenMenu() {
    PostMessageA(main, WM_QL_TRAYCALLBACK, 0, WM_RBUTTONDOWN);
    std::vector<MenuLine> lines;
    WaitUntil([&] { return !(lines = reader.Read(main)).empty(); }, Patience, 50);
    return lines;
  }
  bool MenuOpen() { return !reader.Read(main).empty(); }
  void CloseMenu() {
    if (program && program->IsRunning() && MenuOpen()) {
      TapKey(VK_ESCAPE);
      TapKey(VK_ESCAPE);
      WaitUntil([&] { return !MenuOpen(); }, 3000, 50);
    }
  }
  // Walks down to the n-th choosable item of the top level (separators are skipped) and enters it.
  void Choose(int n) {
    for (int i = 0; i <= n; ++i) TapKey(VK_DOWN);
    Sleep(100);
    TapKey(VK_RETURN);
  }

  std::unique_ptr<ProgramUnderTest> program;
  HWND main = nullptr;
  HWND clips = nullptr;
  MenuReader reader;
};

// Item numbers of the top level without separators, running (Pause shown).
enum { ItemHelp, ItemLoad, ItemNotes, ItemRestore, ItemBrowse, ItemOptions, ItemProfile,
       ItemClear, ItemRemove, ItemPlainText, ItemPause, ItemStop };

TEST_F(TrayTest, IconFollowsPauseAndTheShell) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(WaitUntil([&] { return IconExists(main); }, Patience));

  // Explorer restarted: the icon is gone until the broadcast, then back.
  ASSERT_TRUE(DeleteIcon(main));
  EXPECT_FALSE(IconExists(main));
  SendMessageA(main, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return IconExists(main); }, 3000));

  // Lost without a broadcast: the next refresh (a copy) adds it again.
  ASSERT_TRUE(DeleteIcon(main));
  ASSERT_NO_FATAL_FAILURE(Copy("brings the icon back"));
  EXPECT_TRUE(WaitUntil([&] { return IconExists(main); }, 3000));
}

TEST_F(TrayTest, FiveStatesShowFiveIcons) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitUntil([&] { return IconExists(main); }, Patience));
  std::vector<std::vector<COLORREF>> shown;
  auto take = [&](const char *name) {
    Sleep(400);
    shown.push_back(TrayAreaPixels());
    RequestScreenshot(std::string("tray-icon-") + name, 100);
  };
  take("default");
  AskOwner(clips, WM_QL_SELECTPROFILE, 1);
  take("designer");
  AskOwner(clips, WM_QL_SELECTPROFILE, 2);
  take("coder");
  AskOwner(clips, WM_QL_SELECTPROFILE, 0);
  PostMessageA(main, WM_QL_ONOFFPLAINTEXTMODE, 0, 0);
  take("plaintext");
  PostMessageA(main, WM_QL_ONOFFPAUSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return Paused(); }, Patience));
  take("paused");
  for (size_t a = 0; a < shown.size(); ++a) {
    ASSERT_FALSE(shown[a].empty());
    for (size_t b = a + 1; b < shown.size(); ++b) EXPECT_NE(shown[a], shown[b]) << a << " vs " << b;
  }
  // Back to running in the default profile: the first picture again.
  PostMessageA(main, WM_QL_ONOFFPAUSE, 0, 0);
  PostMessageA(main, WM_QL_ONOFFPLAINTEXTMODE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !Paused(); }, Patience));
  Sleep(400);
  EXPECT_EQ(TrayAreaPixels(), shown[0]);
}

TEST_F(TrayTest, IconOffShowsOnlyWhilePaused) {
  ShowTrayIcon = false;
  SetPropBool(nullptr, "ShowTrayIcon", false);
  ASSERT_NO_FATAL_FAILURE(Start());
  Sleep(500);
  EXPECT_FALSE(IconExists(main));
  SendMessageA(main, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  Sleep(200);
  EXPECT_FALSE(IconExists(main)) << "the broadcast must not bring back an icon that is off";

  PostMessageA(main, WM_QL_ONOFFPAUSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return Paused() && IconExists(main); }, Patience));
  RequestScreenshot("tray-icon-paused", 300);
  PostMessageA(main, WM_QL_ONOFFPAUSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !Paused() && !IconExists(main); }, Patience));
  ShowTrayIcon = true;
}

TEST_F(TrayTest, CallbackMessages) {
  SetPropInt(nullptr, "OnDoubleClick", 2);  // toggle pause
  ASSERT_NO_FATAL_FAILURE(Start());
  for (UINT ignored : std::initializer_list<UINT>{WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONUP, 0x7777u}) {
    PostMessageA(main, WM_QL_TRAYCALLBACK, 0, ignored);
    Sleep(150);
    EXPECT_FALSE(MenuOpen()) << ignored;
  }
  EXPECT_FALSE(Paused());

  // Two double clicks within 30 ms run the action once, 100 ms after the last.
  PostMessageA(main, WM_QL_TRAYCALLBACK, 0, WM_LBUTTONDBLCLK);
  Sleep(20);
  PostMessageA(main, WM_QL_TRAYCALLBACK, 0, WM_RBUTTONDBLCLK);
  EXPECT_TRUE(WaitUntil([&] { return Paused(); }, 3000));
  Sleep(400);
  EXPECT_TRUE(Paused()) << "toggled twice";

  PostMessageA(main, WM_QL_TRAYCALLBACK, 0, WM_LBUTTONDOWN);
  EXPECT_TRUE(WaitUntil([&] { return MenuOpen(); }, 3000)) << "513 opens the menu";
  // 1126 while the menu is open changes nothing, and the menu still answers keys.
  PostMessageA(main, WM_QL_POPUPMENU, 0, 0);
  Sleep(200);
  EXPECT_TRUE(MenuOpen());
  CloseMenu();
  EXPECT_FALSE(MenuOpen());
}

TEST_F(TrayTest, MenuItemsPerState) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::vector<MenuLine> lines = OpenMenu();
  ASSERT_FALSE(lines.empty());
  std::vector<std::string> top;
  for (const MenuLine &l : lines)
    if (l.depth == 0) top.push_back(l.Has('S') ? "-" : l.text);
  const std::vector<std::string> expected = {
      "Help", "-", "Load to clipboard", "", "-", "Restore recent clip", "Browse clipboard", "-",
      "Options", "Profile", "-", "Clear clips stack", "Remove latest clip",
      "Paste as plain text", "Pause", "-", "Stop (Exit)"};
  ASSERT_EQ(top.size(), expected.size()) << reader.LastText();
  for (size_t i = 0; i < top.size(); ++i)
    if (i != 3) {
      EXPECT_EQ(top[i], expected[i]) << i;
    }
  EXPECT_EQ(FindMenuLine(lines, "Activate"), nullptr);
  EXPECT_EQ(FindMenuLine(lines, "TEMPLATES"), nullptr);
  for (const MenuLine &l : lines) EXPECT_EQ(l.text.rfind("TMP:", 0), std::string::npos) << l.text;
  // An empty stack: nothing to restore, clear or remove.
  EXPECT_TRUE(FindMenuLine(lines, "Restore recent clip")->Has('G'));
  EXPECT_TRUE(FindMenuLine(lines, "Clear clips stack")->Has('G'));
  EXPECT_TRUE(FindMenuLine(lines, "Remove latest clip")->Has('G'));
  EXPECT_TRUE(FindMenuLine(lines, "Default")->Has('C'));
  EXPECT_FALSE(FindMenuLine(lines, "Designer")->Has('C'));
  EXPECT_TRUE(FindMenuLine(lines, "Browse")->Has('D'));
  EXPECT_NE(FindMenuLine(lines, "Help")->bitmap, 0u);
  CloseMenu();

  // Paused with clips, plain text on.
  ASSERT_NO_FATAL_FAILURE(Copy("one"));
  PostMessageA(main, WM_QL_ONOFFPLAINTEXTMODE, 0, 0);
  PostMessageA(main, WM_QL_ONOFFPAUSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return Paused(); }, Patience));
  lines = OpenMenu();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(FindMenuLine(lines, "Pause"), nullptr);
  ASSERT_NE(FindMenuLine(lines, "Activate"), nullptr) << reader.LastText();
  EXPECT_FALSE(FindMenuLine(lines, "Restore recent clip")->Has('G'));
  EXPECT_FALSE(FindMenuLine(lines, "Clear clips stack")->Has('G'));
  EXPECT_TRUE(FindMenuLine(lines, "Remove latest clip")->Has('G'));
  EXPECT_TRUE(FindMenuLine(lines, "Paste as plain text")->Has('G'));
  EXPECT_FALSE(FindMenuLine(lines, "Paste as plain text")->Has('C'));
  CloseMenu();
}

TEST_F(TrayTest, ClipsSubmenuAndChoosingAClipThatMoved) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const char *text : {"alpha", "beta", "gamma"}) ASSERT_NO_FATAL_FAILURE(Copy(text));
  const std::vector<uint8_t> dib = [] {
    std::vector<uint8_t> b(sizeof(BITMAPINFOHEADER) + 4 * 4 * 4, 0x80);
    auto *h = reinterpret_cast<BITMAPINFOHEADER *>(b.data());
    *h = {};
    h->biSize = sizeof *h;
    h->biWidth = 4;
    h->biHeight = 4;
    h->biPlanes = 1;
    h->biBitCount = 32;
    return b;
  }();
  ASSERT_TRUE(SetClipboardFormats({{CF_DIB, Bytes(dib.begin(), dib.end())}}));
  ASSERT_TRUE(WaitUntil([&] { return Count() == 4; }, Patience));

  std::vector<MenuLine> lines = OpenMenu();
  ASSERT_FALSE(lines.empty());
  size_t restore = 0;
  while (restore < lines.size() && lines[restore].text != "Restore recent clip") ++restore;
  const std::vector<MenuLine> items = SubmenuLines(lines, restore);
  ASSERT_EQ(items.size(), 4u) << reader.LastText();
  EXPECT_EQ(items[1].text, "gamma");
  EXPECT_EQ(items[2].text, "beta");
  EXPECT_EQ(items[3].text, "alpha");
  EXPECT_TRUE(items[0].Has('C')) << "the live clipboard is the top clip";
  EXPECT_FALSE(items[1].Has('C'));
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].tag, i);
  EXPECT_EQ(items[1].bitmap, items[2].bitmap) << "one bitmap per image";
  EXPECT_NE(items[0].bitmap, items[1].bitmap) << "a picture has its own image";
  RequestScreenshot("tray-menu-open", 300);

  // A copy elsewhere while the menu is open moves "beta" down one place.
  ASSERT_NO_FATAL_FAILURE(Copy("delta"));
  // Down to "Restore recent clip", into it, then to its third item ("beta" when it opened).
  Choose(ItemRestore);
  Sleep(200);
  TapKey(VK_DOWN);
  TapKey(VK_DOWN);
  Sleep(100);
  TapKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return GetClipboardText().value_or("") == "beta"; }, Patience))
      << GetClipboardText().value_or("(none)");
  EXPECT_TRUE(WaitUntil([&] { return TopClipText() == "beta"; }, Patience));
}

TEST_F(TrayTest, RecordsSubmenusShowTheNotesFileAndLoadARecord) {
  ASSERT_NO_FATAL_FAILURE(StartWithRecordsFile("Tom & Jerry"));

  std::vector<MenuLine> lines = OpenMenu();
  ASSERT_FALSE(lines.empty());
  size_t load = 0;
  while (load < lines.size() && lines[load].text != "Load to clipboard") ++load;
  const std::vector<MenuLine> records = SubmenuLines(lines, load);
  ASSERT_EQ(records.size(), 3u) << reader.LastText();
  EXPECT_EQ(records[0].text, "first");
  EXPECT_EQ(records[1].text, "second");
  EXPECT_EQ(records[2].text, "third");
  std::vector<std::string> top;
  for (const MenuLine &l : lines)
    if (l.depth == 0) top.push_back(l.text);
  ASSERT_GT(top.size(), 3u);
  // The records file's name, its ampersand doubled so that it is shown.
  EXPECT_EQ(top[3], "Tom && Jerry") << reader.LastText();

  // Into "Load to clipboard" (its first record highlighted), then down to the second.
  Choose(ItemLoad);
  Sleep(200);
  TapKey(VK_DOWN);
  Sleep(100);
  TapKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return GetClipboardText().value_or("") == "second\r\n"; }, Patience))
      << GetClipboardText().value_or("(none)");
}

TEST_F(TrayTest, ItemsChosenByKeys) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Copy("first"));
  ASSERT_NO_FATAL_FAILURE(Copy("second"));

  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemPause);
  EXPECT_TRUE(WaitUntil([&] { return Paused(); }, Patience));
  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemPause);  // "Activate" stands in its place
  EXPECT_TRUE(WaitUntil([&] { return !Paused(); }, Patience));

  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemPlainText);
  EXPECT_TRUE(WaitUntil([&] { return ReadNumber(ClipperKey, "PlainTextMode").value_or(0) == 1; },
                        Patience));

  // Profile: the submenu's second item, "Designer".
  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemProfile);
  Sleep(200);
  TapKey(VK_DOWN);  // the submenu opens on "Default"
  Sleep(100);
  TapKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return ReadNumber(ClipperKey, "ProfileId").value_or(0) == 1; },
                        Patience));

  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemRemove);
  EXPECT_TRUE(WaitUntil([&] { return Count() == 1 && TopClipText() == "first"; }, Patience));
}

TEST_F(TrayTest, StopAndCloseEndTheProgram) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemStop);
  EXPECT_EQ(WaitForSingleObject(program->Process(), Patience), WAIT_OBJECT_0);

  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_FALSE(OpenMenu().empty());
  // 1024 while the menu is open: the menu closes and the program ends.
  PostMessageA(main, WM_QL_UNLOADAPP, 0, 0);
  EXPECT_EQ(WaitForSingleObject(program->Process(), Patience), WAIT_OBJECT_0);

  ASSERT_NO_FATAL_FAILURE(Start());
  PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(WaitForSingleObject(program->Process(), Patience), WAIT_OBJECT_0);
  EXPECT_FALSE(ReadRawValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                            "Quillory")
                   .has_value());
}

}  // namespace

namespace {


TEST_F(TrayTest, HoverPreviewsTheHighlightedClip) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const char *text : {"alpha", "beta", "gamma"}) ASSERT_NO_FATAL_FAILURE(Copy(text));
  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemRestore);  // opens the clips submenu on "gamma"
  Sleep(100);
  TapKey(VK_DOWN);  // "beta"
  const DWORD highlighted = GetTickCount();
  std::string text;
  ASSERT_TRUE(WaitUntil([&] { return !(text = PopupText(program->ProcessId())).empty(); }, 5000));
  const DWORD waited = GetTickCount() - highlighted;
  EXPECT_GE(waited, 600u) << "the first preview waits for the pause";
  EXPECT_NE(text.find("Clip 2 of 3"), std::string::npos) << text;
  EXPECT_NE(text.find("beta"), std::string::npos) << text;
  RequestScreenshot("tray-menu-preview", 300);

  // The menu closes: so does the preview.
  CloseMenu();
  EXPECT_TRUE(WaitUntil([&] { return PopupText(program->ProcessId()).empty(); }, 3000));
}

}  // namespace

namespace {

int MenuTextWidth(const std::string &text) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectA(&metrics.lfMenuFont);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return r.right - r.left;
}

bool SetScreenSize(int width, int height) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  return ChangeDisplaySettingsA(&mode, 0) == DISP_CHANGE_SUCCESSFUL;
}

TEST_F(TrayTest, CaptionsFollowTheScreenWidth) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const int oldWidth = GetSystemMetrics(SM_CXSCREEN), oldHeight = GetSystemMetrics(SM_CYSCREEN);
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "word" + std::to_string(i) + " ";
  ASSERT_NO_FATAL_FAILURE(Copy(longText));
  ASSERT_TRUE(SetScreenSize(1024, 768));
  Sleep(500);
  std::vector<MenuLine> lines = OpenMenu();
  size_t restore = 0;
  while (restore < lines.size() && lines[restore].text != "Restore recent clip") ++restore;
  const std::vector<MenuLine> items = SubmenuLines(lines, restore);
  CloseMenu();
  SetScreenSize(oldWidth, oldHeight);
  ASSERT_EQ(items.size(), 1u) << reader.LastText();
  const int width = MenuTextWidth(items[0].text);
  EXPECT_LE(width, 1024 * 2 / 7) << items[0].text;
  EXPECT_GT(width, 1024 * 2 / 7 - 40) << items[0].text;
}

}  // namespace

namespace {

// Where the icon is drawn: the bounding box of the pixels at the taskbar's right end that differ
// from the taskbar's own colour.
std::optional<POINT> IconCentre() {
  HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
  RECT r{};
  if (!tray || !GetWindowRect(tray, &r)) return std::nullopt;
  HDC screen = GetDC(nullptr);
  const COLORREF background = GetPixel(screen, r.right - 60, r.top + 2);
  LONG left = LONG_MAX, right = LONG_MIN, top = LONG_MAX, bottom = LONG_MIN;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.right - 48; x < r.right; ++x)
      if (GetPixel(screen, x, y) != background) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ReleaseDC(nullptr, screen);
  if (left > right) return std::nullopt;
  return POINT{(left + right) / 2, (top + bottom) / 2};
}

TEST_F(TrayTest, RealClickOnTheIconOpensTheMenuAndHoverShowsTheTip) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Copy("tip"));
  ASSERT_TRUE(WaitUntil([&] { return IconExists(main); }, Patience));
  Sleep(300);
  const auto centre = IconCentre();
  ASSERT_TRUE(centre.has_value());
  MoveMouseTo(*centre);
  Sleep(1500);
  RequestScreenshot("tray-icon-tip", 0);
  ASSERT_TRUE(Click(MouseButton::Left, *centre));
  EXPECT_TRUE(WaitUntil([&] { return MenuOpen(); }, 5000));
  RequestScreenshot("tray-menu-by-click", 200);
  CloseMenu();
}

TEST_F(TrayTest, HoverPlacementAndCancelling) {
  SetPropInt(nullptr, "QuickViewPlacement", 2);
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const char *text : {"alpha", "beta"}) ASSERT_NO_FATAL_FAILURE(Copy(text));

  // The mouse moves more than a cursor's width while the preview waits: none comes.
  MoveMouseTo({300, 300});
  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemRestore);
  Sleep(100);
  TapKey(VK_DOWN);  // "alpha"
  Sleep(100);
  // Up and left: away from the menu, which opened down and right of the cursor.
  MoveMouseTo({300 - GetSystemMetrics(SM_CXCURSOR) * 3, 300 - GetSystemMetrics(SM_CYCURSOR) * 3});
  Sleep(1200);
  EXPECT_EQ(PopupText(program->ProcessId()), "") << "cancelled by the mouse";

  // Now without moving: the preview comes at the top right.
  TapKey(VK_UP);
  std::string text;
  ASSERT_TRUE(WaitUntil([&] { return !(text = PopupText(program->ProcessId())).empty(); }, 5000));
  EXPECT_NE(text.find("beta"), std::string::npos) << text;
  RECT r{};
  GetWindowRect(FindProcessWindow(program->ProcessId(), "TICanFly"), &r);
  EXPECT_LT(r.top, 100);
  EXPECT_GT(r.right, GetSystemMetrics(SM_CXSCREEN) - 100);
  CloseMenu();
}

}  // namespace

namespace {

// The notes browser of the program, its editor's text, and whether it is shown in front.
HWND NotesBrowser(DWORD processId) { return FindProcessWindow(processId, "TWhereIsYourSmile"); }

std::string BrowserText(DWORD processId) {
  HWND editor = FindWindowExA(NotesBrowser(processId), nullptr, "RichEdit20A", nullptr);
  char text[1024] = "";
  SendMessageA(editor, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  std::string s = text;
  // The editor ends a record with its line break.
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

bool BrowserInFront(DWORD processId) {
  HWND browser = NotesBrowser(processId);
  return browser && IsWindowVisible(browser) && GetForegroundWindow() == browser;
}

// Key presses from a submenu's first item down to its `index`-th line (separators are skipped).
int DownsTo(const std::vector<MenuLine> &items, size_t index) {
  int downs = 0;
  for (size_t i = 0; i < index && i < items.size(); ++i)
    if (!items[i].Has('S')) ++downs;
  return downs;
}

size_t LineOf(const std::vector<MenuLine> &items, const std::string &text) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].text == text) return i;
  return items.size();
}

class TrayRecordsTest : public TrayTest {
 protected:
  void StartWithRecords() { ASSERT_NO_FATAL_FAILURE(StartWithRecordsFile("Days")); }
  // The lines of the records file's own submenu (Browse, New, New from clipboard, the records).
  std::vector<MenuLine> NotesItems() {
    return SubmenuNamed(OpenMenu(), "Days");
  }
  // Enters the records file's submenu and chooses its line `text`.
  void ChooseInNotes(const std::string &text) {
    const std::vector<MenuLine> items = NotesItems();
    const size_t line = LineOf(items, text);
    ASSERT_LT(line, items.size()) << reader.LastText();
    // The menu takes the keyboard from the browser in front only once its loop runs.
    Sleep(300);
    Choose(ItemNotes);
    Sleep(200);
    for (int i = DownsTo(items, line); i > 0; --i) TapKey(VK_DOWN);
    Sleep(100);
    TapKey(VK_RETURN);
  }
};

TEST_F(TrayRecordsTest, TheShownRecordIsCheckedAndTheNotesItemsAct) {
  ASSERT_NO_FATAL_FAILURE(StartWithRecords());
  const DWORD pid = program->ProcessId();

  // The browser hidden: no record is checked.
  std::vector<MenuLine> items = NotesItems();
  ASSERT_LT(LineOf(items, "third"), items.size()) << reader.LastText();
  for (const char *record : {"first", "second", "third"}) EXPECT_FALSE(items[LineOf(items, record)].Has('C'));
  EXPECT_TRUE(items[LineOf(items, "Browse")].Has('D'));
  CloseMenu();

  // 1130 without a name brings the browser to the front, on the record it shows.
  RegWriteString(HKEY_LOCAL_MACHINE, "Software\\Tallowmere team\\Quillory\\Properties\\Engine", "CLCommandData",
                 true, "");
  PostMessageA(main, WM_QL_OPENNOTESFILEFROMCMDLINE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return BrowserInFront(pid); }, Patience));
  EXPECT_EQ(BrowserText(pid), "first");
  items = NotesItems();
  EXPECT_TRUE(items[LineOf(items, "first")].Has('C')) << reader.LastText();
  EXPECT_FALSE(items[LineOf(items, "second")].Has('C'));
  EXPECT_FALSE(items[LineOf(items, "third")].Has('C'));
  CloseMenu();

  // A record chosen: the browser in front on it.
  PostMessageA(NotesBrowser(pid), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(NotesBrowser(pid)); }, Patience));
  ASSERT_NO_FATAL_FAILURE(ChooseInNotes("third"));
  EXPECT_TRUE(WaitUntil([&] { return BrowserInFront(pid) && BrowserText(pid) == "third"; }, Patience))
      << BrowserText(pid) << " visible " << IsWindowVisible(NotesBrowser(pid)) << " foreground "
      << GetForegroundWindow() << " browser " << NotesBrowser(pid);

  // New: an empty record after the others, shown.
  ASSERT_NO_FATAL_FAILURE(ChooseInNotes("New"));
  EXPECT_TRUE(WaitUntil([&] { return BrowserText(pid).empty(); }, Patience)) << BrowserText(pid);
  items = NotesItems();
  EXPECT_EQ(items.size() - LineOf(items, "first"), 4u) << reader.LastText();
  CloseMenu();

  // Browse, with the browser closed: in front again.
  PostMessageA(NotesBrowser(pid), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(NotesBrowser(pid)); }, Patience));
  ASSERT_NO_FATAL_FAILURE(ChooseInNotes("Browse"));
  EXPECT_TRUE(WaitUntil([&] { return BrowserInFront(pid); }, Patience));
}

TEST_F(TrayRecordsTest, HoverPreviewsAPictureClipAndARecord) {
  ASSERT_NO_FATAL_FAILURE(StartWithRecords());
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + 16 * 16 * 4, 0x40);
  auto *h = reinterpret_cast<BITMAPINFOHEADER *>(dib.data());
  *h = {};
  h->biSize = sizeof *h;
  h->biWidth = h->biHeight = 16;
  h->biPlanes = 1;
  h->biBitCount = 32;
  ASSERT_NO_FATAL_FAILURE(Copy("words"));
  ASSERT_TRUE(SetClipboardFormats({{CF_DIB, Bytes(dib.begin(), dib.end())}}));
  ASSERT_TRUE(WaitUntil([&] { return Count() == 2; }, Patience));

  // The picture clip, highlighted on entering the clips submenu.
  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemRestore);
  std::string text;
  ASSERT_TRUE(WaitUntil([&] { return !(text = PopupText(program->ProcessId())).empty(); }, 5000));
  EXPECT_NE(text.find("Clip 1 of 2"), std::string::npos) << text;
  RequestScreenshot("tray-menu-picture-preview", 300);
  CloseMenu();
  ASSERT_TRUE(WaitUntil([&] { return PopupText(program->ProcessId()).empty(); }, 3000));

  // A record of "Load to clipboard", its first highlighted on entering.
  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemLoad);
  Sleep(100);
  TapKey(VK_DOWN);
  ASSERT_TRUE(WaitUntil([&] { return !(text = PopupText(program->ProcessId())).empty(); }, 5000));
  EXPECT_NE(text.find("second"), std::string::npos) << text;
  RequestScreenshot("tray-menu-record-preview", 300);
  CloseMenu();
}

TEST_F(TrayTest, ClearingAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Copy("one"));
  ASSERT_NO_FATAL_FAILURE(Copy("two"));
  MessageBoxWatcher boxes(program->ProcessId(), IDNO);

  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemClear);
  ASSERT_TRUE(boxes.WaitForCount(1));
  EXPECT_EQ(boxes.Texts().at(0), "Delete all items from clips stack?");
  Sleep(300);
  EXPECT_EQ(Count(), 2u) << "No keeps the stack";

  boxes.SetAnswer(IDYES);
  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemClear);
  ASSERT_TRUE(boxes.WaitForCount(2));
  EXPECT_TRUE(WaitUntil([&] { return Count() == 0; }, Patience));
}

}  // namespace

TEST_F(TrayTest, LoadToClipboardIsNeverCollectedAndNewFromClipboardAppendsARecord) {
  program = std::make_unique<ProgramUnderTest>("tray");
  const std::string lib = program->Dir() + "\\ClipsLib";
  CreateDirectoryA(lib.c_str(), nullptr);
  const std::string path = lib + "\\Collected.QuillClipsLib";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string bytes = "#0 begin\r\n  first\r\n#0 end\r\n#1 begin\r\n  second\r\n#1 end\r\n";
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  SetPropString(QLNotesSubkey, "NotesFilePath", path.c_str());
  ASSERT_NO_FATAL_FAILURE(Start());
  const HWND notes = FindProcessWindow(program->ProcessId(), "TWhereIsYourSmile");
  ASSERT_NE(notes, nullptr);
  const HWND editor = FindWindowExA(notes, nullptr, "RichEdit20A", nullptr);
  auto editorText = [&] {
    char text[4096] = "";
    SendMessageA(editor, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return std::string(text);
  };
  // Automatic pasting at the bottom of the (hidden) notes window: another program's copy lands.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(notes, WM_COMMAND, IDM_AUTOPASTE_BOTTOM, 0, SMTO_NORMAL, Patience, &ignored);
  ASSERT_NO_FATAL_FAILURE(Copy("seed"));
  ASSERT_TRUE(WaitUntil([&] { return editorText() == "first\r\n\r\nseed"; }, Patience)) << editorText();
  // "Load to clipboard" → the second record: on the clipboard, not in the record.
  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemLoad);
  Sleep(200);
  TapKey(VK_DOWN);
  Sleep(100);
  TapKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return GetClipboardText().value_or("") == "second\r\n"; }, Patience));
  // Another program's copy after it is still collected, and only it.
  ASSERT_TRUE(SetClipboardText("after"));
  ASSERT_TRUE(WaitUntil([&] { return editorText().size() >= 18; }, Patience)) << editorText();
  EXPECT_EQ(editorText(), "first\r\n\r\nseed\r\nafter");
  // The records submenu's "New from clipboard": a new last record with the clipboard's text.
  ASSERT_FALSE(OpenMenu().empty());
  Choose(ItemNotes);
  Sleep(200);
  TapKey(VK_DOWN);
  TapKey(VK_DOWN);
  Sleep(100);
  TapKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(notes) && editorText() == "after"; }, Patience))
      << editorText();
  char page[64] = "";
  SendMessageA(FindWindowExA(notes, nullptr, "msctls_statusbar32", nullptr), WM_GETTEXT, sizeof page,
               reinterpret_cast<LPARAM>(page));
  EXPECT_NE(std::string(page).find("Page 3 of 3"), std::string::npos) << page;
}

namespace {

TEST_F(TrayTest, APrivateCopyOnTheClipboardLeavesTheFirstClipUnchecked) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Copy("visible"));
  ASSERT_TRUE(SubmenuNamed(OpenMenu(), "Restore recent clip").at(0).Has('C')) << reader.LastText();
  CloseMenu();

  // A password copied elsewhere: not kept, and the top clip is no longer what the clipboard holds.
  const UINT exclude = RegisterFormat("ExcludeClipboardContentFromMonitorProcessing");
  ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, Bytes("secret", 7)}, {exclude, Bytes(1, '\0')}}));
  Sleep(800);
  EXPECT_EQ(Count(), 1u);
  const std::vector<MenuLine> items = SubmenuNamed(OpenMenu(), "Restore recent clip");
  ASSERT_EQ(items.size(), 1u) << reader.LastText();
  EXPECT_EQ(items[0].text, "visible");
  EXPECT_FALSE(items[0].Has('C'));
  CloseMenu();
}

}  // namespace
