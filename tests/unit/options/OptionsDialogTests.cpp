// The options dialog in the test process: every component, the frame, the conversions between the
// option variables and the controls both ways, the dialog's life and its keys.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/OptionsDialogRes.h"
#include "app/PropsValues.h"
#include "app/PropsWnd.h"
#include "settings/props.h"
#include "common/QLShellFolder.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/Typist.h"

namespace {

using namespace testsupport;

const std::string PropertiesKey = std::string(ProgramRoot) + "\\Properties";
const std::string EngineKey = PropertiesKey + "\\Engine";

// Drains the thread's message queue once, or, with a nonzero ms, keeps draining with 5 ms sleeps
// until that much time has passed, so input posted by real key presses has time to arrive. The
// unsigned subtraction keeps the elapsed time right even when the tick count wraps.
void Pump(DWORD ms = 0) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // OptionsDialogMessage gets the first look at every message, as it does in the program's own
      // loop. A message it takes is neither translated nor dispatched, which is how Tab, Enter,
      // Esc and Ctrl+Tab reach the dialog.
      if (OptionsDialogMessage(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (ms) Sleep(5);
  } while (GetTickCount() - start < ms);
}

// Class names longer than 63 characters come back truncated. A failed call leaves the empty
// string.
std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Reads at most 255 characters, so longer captions compare truncated.
std::string TextOf(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// EnumChildWindows callback that counts how often each control id occurs among all descendants,
// page children included. A count above one means two controls share an id. Returning TRUE keeps
// the walk going.
BOOL CALLBACK CollectIds(HWND child, LPARAM param) {
  (*reinterpret_cast<std::map<int, int> *>(param))[GetDlgCtrlID(child)]++;
  return TRUE;
}

// Every value of the Properties key itself, as stored.
std::map<std::string, RawValue> PropertiesSnapshot() { return KeyValues(HKEY_LOCAL_MACHINE, PropertiesKey); }

// Wraps raw memory in a string so stored values compare byte for byte. For example, an int of 20
// on little-endian Windows gives the four bytes 14 00 00 00.
std::string Bytes(const void *data, size_t size) { return std::string(static_cast<const char *>(data), size); }

// Each test starts from a clean registry root with every option variable at its default, and ends
// the same way.
class OptionsDialogTest : public CleanRegistryTest {
 protected:
  void SetUp() override {
    CleanRegistryTest::SetUp();
    // Runs after the base SetUp, so the defaults are set against the already cleaned registry.
    ResetPropertiesToDefaults();
  }
  void TearDown() override {
    // Closes any dialog a test left open, then pumps so its destruction messages run before the
    // defaults are reset.
    CloseOptionsDialog();
    Pump();
    ResetPropertiesToDefaults();
    CleanRegistryTest::TearDown();
  }
  // Pumps after opening so creation and show messages are handled and the controls are loaded
  // before the test reads them.
  TPropsWnd &Open() {
    OpenOptionsDialog(0);
    Pump();
    EXPECT_NE(PropsWnd, nullptr);
    return *PropsWnd;
  }
  // Gives null once the dialog has gone, for example after Ok or Cancel.
  HWND Control(int id) { return PropsWnd ? PropsWnd->Control(id) : nullptr; }
  // Only BST_CHECKED counts, so an indeterminate box reads as unchecked.
  bool Checked(int id) { return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // BM_CLICK goes through the button's own handling: auto check boxes and radios change state, and
  // the dialog gets the click notification. The pump then runs anything posted in response.
  void Click(int id) {
    SendMessageA(Control(id), BM_CLICK, 0, 0);
    Pump();
  }
  int UpDown(int id) { return static_cast<int>(SendMessageA(Control(id), UDM_GETPOS32, 0, 0)); }
  int TrackBar() { return static_cast<int>(SendMessageA(Control(PreviewWindowTB_Delay), TBM_GETPOS, 0, 0)); }
  int Placement() { return static_cast<int>(SendMessageA(Control(PreviewWindowCB_WhereToShow), CB_GETCURSEL, 0, 0)); }
  // Shows the dialog again, as each show loads the controls from the option variables.
  void Reload() {
    // Closing first matters because opening an already open dialog only selects page zero and
    // leaves the controls as they are.
    CloseOptionsDialog();
    Pump();
    Open();
  }
  // A missing value fails the expectation and yields an empty RawValue, so the comparisons that
  // follow fail instead of reading garbage.
  RawValue Stored(const char *name) {
    auto value = ReadRawValue(HKEY_LOCAL_MACHINE, PropertiesKey, name);
    EXPECT_TRUE(value.has_value()) << name;
    return value.value_or(RawValue{});
  }
  // Integers are stored with type REG_NONE and exactly their four bytes in native order.
  void ExpectStoredInt(const char *name, int expected) {
    const RawValue value = Stored(name);
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_NONE)) << name;
    EXPECT_EQ(value.bytes, Bytes(&expected, 4)) << name;
  }
  // Booleans are stored with type REG_NONE as a single byte, 0 or 1.
  void ExpectStoredBool(const char *name, bool expected) {
    const RawValue value = Stored(name);
    const char byte = expected ? 1 : 0;
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_NONE)) << name;
    EXPECT_EQ(value.bytes, Bytes(&byte, 1)) << name;
  }
};

// --- Components -------------------------------------------------------------------------------

struct Component {
  // Control id, looked up through TPropsWnd::Control. It must occur exactly once among the
  // dialog's descendants.
  int id;
  int page;  // -1: on the dialog itself
  const char *className;
  const char *text;  // nullptr: not compared (edits show numbers)
  // A mask and type of zero make the check pass, so rows for edits, up-downs and the tab control
  // test only the present and absent bits.
  DWORD typeMask;    // (style & typeMask) == type
  DWORD type;
  DWORD present;  // all of these style bits
  DWORD absent;   // none of these
};

// The button type sits in the low style bits, so masking separates BS_AUTOCHECKBOX from
// BS_CHECKBOX and BS_GROUPBOX.
constexpr DWORD ButtonType = BS_TYPEMASK;
constexpr DWORD StaticType = SS_TYPEMASK;

// One row per control. In each radio group the first radio carries WS_GROUP and WS_TABSTOP and the
// rest must lack WS_GROUP, so the arrow keys move within the group. Up-downs must not wrap. The
// combo box is masked with CBS_DROPDOWNLIST because that value covers both bits that also encode
// CBS_SIMPLE and CBS_DROPDOWN. The track bar must be horizontal with ticks below it.
const Component Components[] = {
    {PropsPages, -1, "SysTabControl32", "", 0, 0, TCS_MULTILINE | TCS_HOTTRACK | WS_TABSTOP, TCS_BUTTONS},
    {OkBttn, -1, "Button", "Ok", ButtonType, BS_DEFPUSHBUTTON, WS_TABSTOP, 0},
    {CancelBttn, -1, "Button", "Cancel", ButtonType, BS_PUSHBUTTON, WS_TABSTOP, 0},
    {ApplyBttn, -1, "Button", "Apply", ButtonType, BS_PUSHBUTTON, WS_TABSTOP, WS_DISABLED},
    {GroupBox1, 0, "Button", " Clipboard Vorn location ", ButtonType, BS_GROUPBOX, 0, 0},
    {FolderLocationRB_Desktop, 0, "Button", "Desktop", ButtonType, BS_AUTORADIOBUTTON, WS_GROUP | WS_TABSTOP, 0},
    {FolderLocationRB_MyComputer, 0, "Button", "My computer", ButtonType, BS_AUTORADIOBUTTON, 0, WS_GROUP},
    {ClipboardCB_SaveClips, 1, "Button", "On exit (shutdown) save", ButtonType, BS_AUTOCHECKBOX, WS_TABSTOP, 0},
    {ClipboardEdit_SaveClipsMaxCount, 1, "Edit", nullptr, 0, 0, ES_READONLY, 0},
    {ClipboardUpDown_SaveClipsMaxCount, 1, "msctls_updown32", "", 0, 0, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, UDS_WRAP},
    {ClipboardLbl_SaveClipsMaxCount, 1, "Static", "latest clips", StaticType, SS_LEFT, 0, 0},
    {ClipboardCB_SaveClipsMaxSize, 1, "Button", "Do not save clips larger than ", ButtonType, BS_AUTOCHECKBOX, WS_TABSTOP, 0},
    {ClipboardEdit_SaveClipsMaxSize, 1, "Edit", nullptr, 0, 0, ES_READONLY, 0},
    {ClipboardUpDown_SaveClipsMaxSize, 1, "msctls_updown32", "", 0, 0, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, UDS_WRAP},
    {ClipboardLbl_SaveClipsMaxSize, 1, "Static", "M bytes", StaticType, SS_LEFT, 0, 0},
    {ClipboardCB_SkipPrivateClips, 1, "Button", "Do not keep what other programs mark as private (passwords)",
     ButtonType, BS_AUTOCHECKBOX, WS_TABSTOP, 0},
    {GeneralGB_Activation, 2, "Button", " Enhanced paste activation (keyboard interface) ", ButtonType, BS_GROUPBOX, 0, 0},
    {GeneralCB_ListenForCtrl, 2, "Button", "Activate by Ctrl key for Ctrl+V enhanced paste", ButtonType, BS_AUTOCHECKBOX, WS_TABSTOP, 0},
    {GeneralCB_ListenForShift, 2, "Button", "Activate by Shift key for Shift+Ins enhanced paste", ButtonType, BS_AUTOCHECKBOX, WS_TABSTOP, 0},
    {GeneralLabel_ActivationDelay1, 2, "Static", "Activate keyboard interface (enhanced paste) when activation", StaticType, SS_LEFT, 0, 0},
    {GeneralLabel_ActivationDelay2, 2, "Static", "key hold down for at least", StaticType, SS_LEFT, 0, 0},
    {GeneralLabel_Milliseconds, 2, "Static", "milliseconds", StaticType, SS_LEFT, 0, 0},
    {GeneralEdit_ActivateByShiftDelay, 2, "Edit", nullptr, 0, 0, ES_READONLY, 0},
    {GeneralUpDown_ActivateByShiftDelay, 2, "msctls_updown32", "", 0, 0, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, UDS_WRAP},
    {TrayIconCB_ShowIcon, 3, "Button", "Show Quillory's icon in the system tray", ButtonType, BS_AUTOCHECKBOX, WS_TABSTOP, 0},
    {TrayIconGB_OnDoubleClick, 3, "Button", " When icon double clicked", ButtonType, BS_GROUPBOX, 0, 0},
    {TrayIconRB_DoNothingOnDoubleClick, 3, "Button", "Do nothing", ButtonType, BS_AUTORADIOBUTTON, WS_GROUP | WS_TABSTOP, 0},
    {TrayIconRB_OpenNotesBrowserOnDoubleClick, 3, "Button", "Open records browser", ButtonType, BS_AUTORADIOBUTTON, 0, WS_GROUP},
    {TrayIconRB_PlainTextOnDoubleClick, 3, "Button", "On/off plain text mode", ButtonType, BS_AUTORADIOBUTTON, 0, WS_GROUP},
    {TrayIconRB_PauseOnDoubleClick, 3, "Button", "Pause on/off", ButtonType, BS_AUTORADIOBUTTON, 0, WS_GROUP},
    {TrayIconRB_OpenPropsOnDoubleClick, 3, "Button", "Open properties (this window)", ButtonType, BS_AUTORADIOBUTTON, 0, WS_GROUP},
    {PreviewWindowLbl_WhereToShow, 4, "Static", "Where to show", StaticType, SS_LEFT, 0, 0},
    {PreviewWindowCB_WhereToShow, 4, "ComboBox", nullptr, CBS_DROPDOWNLIST, CBS_DROPDOWNLIST, WS_TABSTOP, 0},
    {PreviewWindowLbl_Delay, 4, "Static", "When hide (on preview from menu, only)", StaticType, SS_LEFT, 0, 0},
    {PreviewWindowTB_Delay, 4, "msctls_trackbar32", "", 0, 0, TBS_AUTOTICKS | WS_TABSTOP, TBS_VERT | TBS_TOP | TBS_BOTH | TBS_NOTICKS},
    {PreviewWindowLbl_Sooner, 4, "Static", "sooner", StaticType, SS_LEFT, 0, 0},
    {PrevewWindowLbl_Longer, 4, "Static", "later", StaticType, SS_LEFT, 0, 0},
    {PreviewWindowCB_SolidBG, 4, "Button", "Solid background", ButtonType, BS_AUTOCHECKBOX, WS_TABSTOP, 0},
};

// Control ids of the page windows, indexed in tab order, so PageIds[i] belongs to dialog.Page(i).
const int PageIds[PropsPageCount] = {FoldersPropsPage, ClipboardPropsPage, KeyboardPropsPage, TrayIconPage,
                                     PreviewWindowPage};

TEST_F(OptionsDialogTest, EveryComponentHasItsIdClassCaptionAndStyleOnItsPage) {
  TPropsWnd &dialog = Open();
  std::map<int, int> ids;
  // Collects over every descendant, not just direct children, so an id repeated on two pages is
  // caught.
  EnumChildWindows(dialog.Handle(), &CollectIds, reinterpret_cast<LPARAM>(&ids));
  for (const Component &c : Components) {
    SCOPED_TRACE(c.id);
    HWND control = dialog.Control(c.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ids[c.id], 1) << "ids are unique over the whole dialog";
    // Controls with page -1 must be children of the dialog itself; all others must be children of
    // their page window.
    EXPECT_EQ(GetParent(control), c.page < 0 ? dialog.Handle() : dialog.Page(c.page));
    // Compared without regard to case, as window class names are.
    EXPECT_STRCASEEQ(ClassOf(control).c_str(), c.className);
    if (c.text) {
      EXPECT_EQ(TextOf(control), c.text);
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE));
    EXPECT_EQ(style & c.typeMask, c.type);
    EXPECT_EQ(style & c.present, c.present);
    EXPECT_EQ(style & c.absent, 0u);
  }
  for (int i = 0; i < PropsPageCount; ++i) {
    HWND page = dialog.Page(i);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetDlgCtrlID(page), PageIds[i]);
    EXPECT_EQ(ids[PageIds[i]], 1);
    EXPECT_EQ(GetParent(page), dialog.Handle());
    // Checks every page in turn, not just the first.
    EXPECT_TRUE(GetWindowLongPtrA(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) << "Tab walks into the page";
    // The themed dialog texture lets each page draw the tab control's background.
    EXPECT_TRUE(IsThemeDialogTextureEnabled(page)) << i;
  }

  HWND placement = dialog.Control(PreviewWindowCB_WhereToShow);
  const char *items[] = {"Auto select (default)", "Top-Left", "Top-Right", "Bottom-Left", "Bottom-Right"};
  // Five placements in the order that PlacementIndex values select.
  ASSERT_EQ(SendMessageA(placement, CB_GETCOUNT, 0, 0), 5);
  for (int i = 0; i < 5; ++i) {
    char text[64] = "";
    SendMessageA(placement, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, items[i]);
  }
}

TEST_F(OptionsDialogTest, TabsNameThePagesInOrderAndShowOnlyTheSelectedOne) {
  TPropsWnd &dialog = Open();
  HWND tabs = dialog.Control(PropsPages);
  const char *captions[] = {"Clipboard Vorn folders", "Clips stack", "Keyboard", "Taskbar icon", "Preview window"};
  ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), PropsPageCount);
  for (int i = 0; i < PropsPageCount; ++i) {
    char text[64] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, captions[i]);
  }
  // The order jumps around, so the result cannot come from simply stepping to the next tab.
  for (int selected : {0, 3, 4, 1}) {
    // As a click does: the tab control tells the dialog.
    SendMessageA(tabs, TCM_SETCURFOCUS, selected, 0);
    Pump();
    EXPECT_EQ(dialog.CurrentPage(), selected);
    // Exactly the selected page is visible, and every other page is hidden.
    for (int i = 0; i < PropsPageCount; ++i) EXPECT_EQ(IsWindowVisible(dialog.Page(i)) != FALSE, i == selected);
  }
}

TEST_F(OptionsDialogTest, UpDownsAndTrackBarKeepTheirRangesAndStartAtTheFormDefaults) {
  // Created, not yet shown, so nothing is loaded yet.
  TPropsWnd *dialog = TPropsWnd::Create();
  ASSERT_NE(dialog, nullptr);
  // Create also sets the global PropsWnd, which the other helpers go through.
  EXPECT_EQ(PropsWnd, dialog);
  EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
  // For each up-down: its buddy edit, its range, its starting position and its acceleration step.
  const struct {
    int upDown, edit, low, high, position, step;
  } rows[] = {
      {ClipboardUpDown_SaveClipsMaxCount, ClipboardEdit_SaveClipsMaxCount, 1, 128, 20, 1},
      {ClipboardUpDown_SaveClipsMaxSize, ClipboardEdit_SaveClipsMaxSize, 1, 128, 2, 1},
      {GeneralUpDown_ActivateByShiftDelay, GeneralEdit_ActivateByShiftDelay, 250, 3000, 500, 50},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.upDown);
    HWND upDown = dialog->Control(row.upDown);
    int low = 0, high = 0;
    SendMessageA(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, row.low);
    EXPECT_EQ(high, row.high);
    EXPECT_EQ(SendMessageA(upDown, UDM_GETPOS32, 0, 0), row.position);
    if (row.step != 1) {
      // The counts keep the control's own steps of one.
      UDACCEL accel{};
      // UDM_GETACCEL returns the number of acceleration entries the control holds, so exactly one
      // entry is required. It copies that entry, whose increment must be the row's step.
      ASSERT_EQ(SendMessageA(upDown, UDM_GETACCEL, 1, reinterpret_cast<LPARAM>(&accel)), 1);
      EXPECT_EQ(static_cast<int>(accel.nInc), row.step);
    }
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(upDown, UDM_GETBUDDY, 0, 0)), dialog->Control(row.edit));
    // UDS_SETBUDDYINT makes the up-down write its position into the buddy edit as decimal text.
    EXPECT_EQ(TextOf(dialog->Control(row.edit)), std::to_string(row.position));
  }
  HWND track = dialog->Control(PreviewWindowTB_Delay);
  EXPECT_EQ(SendMessageA(track, TBM_GETRANGEMIN, 0, 0), 0);
  // Positions 0 to 20 give 21 positions, and TBS_AUTOTICKS puts a tick on each one.
  EXPECT_EQ(SendMessageA(track, TBM_GETRANGEMAX, 0, 0), 20);
  EXPECT_EQ(SendMessageA(track, TBM_GETNUMTICS, 0, 0), 21) << "a tick at every position";
  EXPECT_EQ(dialog->CurrentPage(), 0);
}

TEST_F(OptionsDialogTest, FrameIsAFixedCentredAppWindowWithoutOwnerAndWithItsIcon) {
  TPropsWnd &dialog = Open();
  HWND h = dialog.Handle();
  EXPECT_EQ(ClassOf(h), PropsWndClassName);
  EXPECT_EQ(TextOf(h), "Quillory Vorn options");
  RECT client{};
  GetClientRect(h, &client);
  // The client area is fixed at 344 by 293 pixels, and the checks below use the same bounds.
  EXPECT_EQ(client.right - client.left, 344);
  EXPECT_EQ(client.bottom - client.top, 293);
  RECT frame{};
  GetWindowRect(h, &frame);
  // Centring is checked by sums. A 360 pixel wide frame on a 1920 pixel screen has left 780 and
  // right 1140, which add up to 1920. Odd sizes are allowed one pixel of rounding.
  EXPECT_LE(std::abs((frame.left + frame.right) - GetSystemMetrics(SM_CXSCREEN)), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - GetSystemMetrics(SM_CYSCREEN)), 1);

  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrA(h, GWL_EXSTYLE));
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_POPUP), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_POPUP));
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_CHILD), 0u);
  EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
  EXPECT_FALSE(exStyle & (WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME)) << "the caption shows the icon";
  // Has no owner and sits directly under the desktop, so it is a top-level window of its own.
  EXPECT_EQ(GetWindow(h, GW_OWNER), nullptr);
  EXPECT_EQ(GetAncestor(h, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetWindowContextHelpId(h), PropsHelpContext);

  HINSTANCE self = GetModuleHandleA(nullptr);
  // LoadImage with LR_SHARED returns the same handle for the same resource and size. Comparing
  // handles therefore proves the window and its class use this icon at both sizes.
  auto shared = [&](int metric) {
    const int size = GetSystemMetrics(metric);
    return static_cast<HICON>(LoadImageA(self, "Icon_Options", IMAGE_ICON, size, size, LR_SHARED));
  };
  ASSERT_NE(shared(SM_CXICON), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(h, WM_GETICON, ICON_BIG, 0)), shared(SM_CXICON));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(h, WM_GETICON, ICON_SMALL, 0)), shared(SM_CXSMICON));
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(h, GCLP_HICON)), shared(SM_CXICON));
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(h, GCLP_HICONSM)), shared(SM_CXSMICON));

  // Every component lies inside the client area, below the title.
  for (const Component &c : Components) {
    RECT r{};
    GetWindowRect(dialog.Control(c.id), &r);
    // Maps both corners of the rectangle from screen coordinates into the dialog's client
    // coordinates.
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT *>(&r), 2);
    EXPECT_GE(r.left, 0) << c.id;
    EXPECT_GE(r.top, 0) << c.id;
    EXPECT_LE(r.right, 344) << c.id;
    EXPECT_LE(r.bottom, 293) << c.id;
  }
}

// --- Conversions --------------------------------------------------------------------------------

TEST(PropsValuesTest, TrackBarPositionsFromFactors) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    int position;
  } cases[] = {
      {1.0f, 10}, {5.0f, 20}, {0.1f, 0}, {0.45f, 1}, {-1.0f, 0}, {std::nanf(""), 10},
      {inf, 20},  {-inf, 0},  {0.43f, 1}, {2.56f, 20}, {2.55f, 19}, {0.0f, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(FactorPosition(c.value), c.position) << c.value;
  // FactorAt clamps its index, so -3 reads the first factor, 0.40, and 99 reads the last, 2.56.
  EXPECT_FLOAT_EQ(FactorAt(-3), 0.40f);
  EXPECT_FLOAT_EQ(FactorAt(99), 2.56f);
}

// Delays clamp to 250 to 3000, and clip counts and sizes to 1 to 128. Placement does not clamp:
// anything outside 0 to 4, such as 7 or -1, falls back to index 0, the automatic choice.
TEST(PropsValuesTest, ClampsAndPlacements) {
  const struct {
    int (*convert)(int);
    int value, shown;
  } cases[] = {
      {&DelayPosition, 100, 250},      {&DelayPosition, 70000, 3000}, {&DelayPosition, 1200, 1200},
      {&DelayPosition, -5, 250},       {&SaveCountPosition, 0, 1},     {&SaveCountPosition, 500, 128},
      {&SaveCountPosition, 10, 10},    {&SaveSizePosition, 0, 1},      {&SaveSizePosition, 500, 128},
      {&PlacementIndex, 7, 0},         {&PlacementIndex, -1, 0},       {&PlacementIndex, 4, 4},
      {&PlacementIndex, 0, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(c.convert(c.value), c.shown) << c.value;
}

struct IntCase {
  const char *name;
  // Points at the global option variable that the dialog loads from and applies to.
  int *variable;
  int value;
  int control;
  bool upDown;  // else the drop-down list
  int shown;
};

// Each case is a full round trip. The variable is set, the dialog shows the clamped value, and
// Apply writes that clamped value back into both the variable and the registry. For example, a
// delay of 100 shows 250 and is stored as 250.
TEST_F(OptionsDialogTest, NumbersAreShownClampedAndStoredWithinTheDialogsRanges) {
  const IntCase cases[] = {
      {"ClipperActivationDelay", &ClipperActivationDelay, 100, GeneralUpDown_ActivateByShiftDelay, true, 250},
      {"ClipperActivationDelay", &ClipperActivationDelay, 70000, GeneralUpDown_ActivateByShiftDelay, true, 3000},
      {"ClipperActivationDelay", &ClipperActivationDelay, 1250, GeneralUpDown_ActivateByShiftDelay, true, 1250},
      {"SaveClipsMaxCount", &SaveClipsMaxCount, 0, ClipboardUpDown_SaveClipsMaxCount, true, 1},
      {"SaveClipsMaxCount", &SaveClipsMaxCount, 500, ClipboardUpDown_SaveClipsMaxCount, true, 128},
      {"SaveClipsMaxCount", &SaveClipsMaxCount, 37, ClipboardUpDown_SaveClipsMaxCount, true, 37},
      {"SaveClipsMaxSize", &SaveClipsMaxSize, -4, ClipboardUpDown_SaveClipsMaxSize, true, 1},
      {"SaveClipsMaxSize", &SaveClipsMaxSize, 500, ClipboardUpDown_SaveClipsMaxSize, true, 128},
      {"QuickViewPlacement", &QuickViewPlacement, 7, PreviewWindowCB_WhereToShow, false, 0},
      {"QuickViewPlacement", &QuickViewPlacement, -1, PreviewWindowCB_WhereToShow, false, 0},
      {"QuickViewPlacement", &QuickViewPlacement, 3, PreviewWindowCB_WhereToShow, false, 3},
  };
  for (const IntCase &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    *c.variable = c.value;
    Reload();
    const int shown = c.upDown ? UpDown(c.control) : Placement();
    EXPECT_EQ(shown, c.shown);
    Click(ApplyBttn);
    EXPECT_EQ(*c.variable, c.shown);
    ExpectStoredInt(c.name, c.shown);
  }
}

TEST_F(OptionsDialogTest, BooleansAreCheckBoxesStoredAsOneByte) {
  const struct {
    const char *name;
    bool *variable;
    int control;
  } cases[] = {
      {"ListenForCtrl", &ListenForCtrl, GeneralCB_ListenForCtrl},
      {"ListenForShift", &ListenForShift, GeneralCB_ListenForShift},
      {"SaveClipsStack", &SaveClipsStack, ClipboardCB_SaveClips},
      {"LimitClipsSizeOnSave", &LimitClipsSizeOnSave, ClipboardCB_SaveClipsMaxSize},
      {"SkipPrivateClips", &SkipPrivateClips, ClipboardCB_SkipPrivateClips},
      {"ShowTrayIcon", &ShowTrayIcon, TrayIconCB_ShowIcon},
  };
  // Runs both polarities, so a box that is always checked or never checked cannot pass.
  for (bool value : {false, true}) {
    for (const auto &c : cases) *c.variable = value;
    Reload();
    for (const auto &c : cases) EXPECT_EQ(Checked(c.control), value) << c.name;
    // Each box turned over and applied.
    for (const auto &c : cases) Click(c.control);
    Click(ApplyBttn);
    for (const auto &c : cases) {
      EXPECT_EQ(*c.variable, !value) << c.name;
      ExpectStoredBool(c.name, !value);
    }
  }
}

TEST_F(OptionsDialogTest, FactorsAreShownByTheFirstGreaterFactorAndStoredAsFloats) {
  const struct {
    float value;
    int position;
  } cases[] = {{1.0f, 10}, {5.0f, 20}, {0.1f, 0}, {0.45f, 1}, {-1.0f, 0}, {std::nanf(""), 10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    QVTimeMultiplier = c.value;
    Reload();
    EXPECT_EQ(TrackBar(), c.position);
    Click(ApplyBttn);
    // What gets stored is the table factor at the shown position, not the original value. So 0.45
    // stores QVTimeFactors[1], and NaN stores QVTimeFactors[10].
    const float expected = QVTimeFactors[c.position];
    const RawValue stored = Stored("QVTimeMultiplier");
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(stored.bytes, Bytes(&expected, 4));
  }
}

TEST_F(OptionsDialogTest, EveryTrackBarPositionComesBackToItselfAfterApplyAndLoad) {
  Open();
  for (int position = 0; position < FactorPositions; ++position) {
    // TBM_SETPOS moves the thumb without notifying the dialog, so Apply must read the position
    // from the control itself.
    SendMessageA(Control(PreviewWindowTB_Delay), TBM_SETPOS, TRUE, position);
    Click(ApplyBttn);
    // What the next start reads: the stored four bytes.
    QVTimeMultiplier = GetPropFloat(nullptr, "QVTimeMultiplier", -1.0f);
    // Parks the thumb at 0 so that the reload has to move it back. For position 0 the check holds
    // either way.
    SendMessageA(Control(PreviewWindowTB_Delay), TBM_SETPOS, TRUE, 0);
    // Loads the controls directly from the variables without showing the dialog again.
    PropsWnd->LoadControls();
    EXPECT_EQ(TrackBar(), position);
    // A second round does not drift.
    Click(ApplyBttn);
    // The second Apply must store the same table factor as the first.
    EXPECT_EQ(GetPropFloat(nullptr, "QVTimeMultiplier", -1.0f), QVTimeFactors[position]);
  }
}

TEST_F(OptionsDialogTest, BackgroundAndDoubleClickFollowTheirTables) {
  const struct {
    int value;
    bool checked;
    int stored;
  } backgrounds[] = {{1, true, 1}, {0, false, 0}, {2, false, 0}, {-7, false, 0}};
  for (const auto &c : backgrounds) {
    QuickViewBackground = c.value;
    Reload();
    EXPECT_EQ(Checked(PreviewWindowCB_SolidBG), c.checked) << c.value;
    Click(ApplyBttn);
    ExpectStoredInt("QuickViewBackground", c.stored);
  }

  // The radios in the order they appear on the page.
  const int radios[] = {TrayIconRB_DoNothingOnDoubleClick, TrayIconRB_OpenNotesBrowserOnDoubleClick,
                        TrayIconRB_PlainTextOnDoubleClick, TrayIconRB_PauseOnDoubleClick,
                        TrayIconRB_OpenPropsOnDoubleClick};
  // Values do not follow the radio order: 0 is the last radio, 4 is the first, and 2 and 3 are
  // swapped. Values outside 0 to 4 check no radio, and Apply then stores 4, the value of the first
  // radio.
  const struct {
    int value;
    int radio;  // 0: none checked
    int stored;
  } actions[] = {
      {0, TrayIconRB_OpenPropsOnDoubleClick, 0},
      {1, TrayIconRB_OpenNotesBrowserOnDoubleClick, 1},
      {2, TrayIconRB_PauseOnDoubleClick, 2},
      {3, TrayIconRB_PlainTextOnDoubleClick, 3},
      {4, TrayIconRB_DoNothingOnDoubleClick, 4},
      {9, 0, 4},
      {-1, 0, 4},
  };
  for (const auto &c : actions) {
    SCOPED_TRACE(c.value);
    OnDoubleClick = c.value;
    Reload();
    // For each case, exactly one radio is checked, or none.
    for (int radio : radios) EXPECT_EQ(Checked(radio), radio == c.radio) << radio;
    Click(ApplyBttn);
    ExpectStoredInt("OnDoubleClick", c.stored);
    EXPECT_EQ(OnDoubleClick, c.stored);
  }
  // A click on each radio stores its action.
  Reload();
  for (const auto &c : actions) {
    // Skips the rows that check no radio.
    if (!c.radio) continue;
    Click(c.radio);
    Click(ApplyBttn);
    ExpectStoredInt("OnDoubleClick", c.stored);
  }
}

// Only the exact text "MyComputer" selects that radio. Lowercase "mycomputer" and unknown text
// show Desktop.
TEST_F(OptionsDialogTest, JunctionIsShownFromTheRegistryAndMovedOnlyThroughApply) {
  const struct {
    const char *stored;
    bool myComputer;
  } cases[] = {{"MyComputer", true}, {"Desktop", false}, {"Elsewhere", false}, {"mycomputer", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    // Written to the Engine subkey that sits under the Properties key.
    SetPropString("Engine", "JunctionPoint", c.stored);
    Reload();
    EXPECT_EQ(Checked(FolderLocationRB_MyComputer), c.myComputer);
    EXPECT_EQ(Checked(FolderLocationRB_Desktop), !c.myComputer);
  }
  Click(FolderLocationRB_MyComputer);
  // The stored text is still the last case's lowercase value, which shows the radio click wrote
  // nothing.
  EXPECT_EQ(GetPropString("Engine", "JunctionPoint", ""), "mycomputer") << "a click alone stores nothing";
  Click(ApplyBttn);
  // Apply writes the spelling the dialog uses and updates the global JunctionPoint.
  EXPECT_EQ(GetPropString("Engine", "JunctionPoint", ""), "MyComputer");
  EXPECT_EQ(JunctionPoint, "MyComputer");
  // Apply also moves a namespace key, named by the CLSID below, to the chosen location and removes
  // it from the other.
  const std::string place = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
  const std::string clsid = "\\Namespace\\{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}";
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, place + "MyComputer" + clsid));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, place + "Desktop" + clsid));
  // Applied again without a change, it stays.
  Click(ApplyBttn);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, place + "MyComputer" + clsid));
  // Ok stores a radio change just as Apply does, and moves the key back under Desktop.
  Click(FolderLocationRB_Desktop);
  Click(OkBttn);
  EXPECT_EQ(GetPropString("Engine", "JunctionPoint", ""), "Desktop");
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, place + "Desktop" + clsid));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, place + "MyComputer" + clsid));
}

// --- Life of the dialog -------------------------------------------------------------------------

TEST_F(OptionsDialogTest, OpeningWhileOpenSelectsPageZeroWithoutReloading) {
  TPropsWnd &dialog = Open();
  HWND first = dialog.Handle();
  // Moves off page zero so that the reopen can be seen to select it again.
  SendMessageA(dialog.Control(PropsPages), TCM_SETCURFOCUS, 3, 0);
  Pump();
  ASSERT_EQ(dialog.CurrentPage(), 3);
  const bool was = Checked(TrayIconCB_ShowIcon);
  // Leaves an unapplied change behind. The reopen must not reload it away.
  Click(TrayIconCB_ShowIcon);
  // Repeated opening must reuse the one window, so there is one handle and one window of the
  // class.
  for (int i = 0; i < 50; ++i) OpenOptionsDialog(0);
  Pump();
  ASSERT_NE(PropsWnd, nullptr);
  EXPECT_EQ(PropsWnd->Handle(), first);
  EXPECT_EQ(PropsWnd->CurrentPage(), 0);
  EXPECT_TRUE(IsWindowVisible(PropsWnd->Page(0)));
  EXPECT_FALSE(IsWindowVisible(PropsWnd->Page(3)));
  EXPECT_EQ(Checked(TrayIconCB_ShowIcon), !was) << "the change is still shown";
  int dialogs = 0;
  HWND w = nullptr;
  while ((w = FindWindowExA(nullptr, w, PropsWndClassName, nullptr)) != nullptr) ++dialogs;
  EXPECT_EQ(dialogs, 1);
}

TEST_F(OptionsDialogTest, OkStoresAndClosesCancelAndTheCloseBoxStoreNothing) {
  // Loads the options and saves them so that every option is stored. The snapshot then has values
  // whose bytes must not change.
  LoadProperties(false);
  SaveProperties();
  const auto before = PropertiesSnapshot();
  ASSERT_FALSE(before.empty());

  // Cancel, the close box and the system menu's Close: nothing stored, the dialog gone.
  const struct {
    const char *how;
    void (*close)(HWND dialog);
  } closers[] = {
      {"Cancel", [](HWND d) { SendMessageA(GetDlgItem(d, CancelBttn), BM_CLICK, 0, 0); }},
      {"WM_CLOSE", [](HWND d) { SendMessageA(d, WM_CLOSE, 0, 0); }},
      {"SC_CLOSE", [](HWND d) { SendMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const auto &closer : closers) {
    SCOPED_TRACE(closer.how);
    Open();
    Click(GeneralCB_ListenForShift);
    SendMessageA(Control(PreviewWindowTB_Delay), TBM_SETPOS, TRUE, 17);
    // Keeps the handle because PropsWnd becomes null once the dialog closes.
    const HWND handle = PropsWnd->Handle();
    closer.close(handle);
    Pump();
    EXPECT_EQ(PropsWnd, nullptr);
    EXPECT_FALSE(IsWindow(handle));
    // Same number of values, and each with the same bytes as before.
    EXPECT_EQ(PropertiesSnapshot().size(), before.size());
    for (const auto &[name, value] : before) {
      EXPECT_EQ(PropertiesSnapshot()[name].bytes, value.bytes) << name;
    }
    // The variable keeps its loaded value despite the unapplied click.
    EXPECT_TRUE(ListenForShift);
  }

  // Apply, then Cancel: what was applied stays.
  Open();
  Click(GeneralCB_ListenForShift);
  Click(ApplyBttn);
  Click(GeneralCB_ListenForCtrl);
  Click(CancelBttn);
  EXPECT_EQ(PropsWnd, nullptr);
  // The applied change stays after Cancel, and the change made after Apply is dropped.
  ExpectStoredBool("ListenForShift", false);
  ExpectStoredBool("ListenForCtrl", true);

  // Ok stores and closes.
  Open();
  // Reopening shows what was stored.
  EXPECT_FALSE(Checked(GeneralCB_ListenForShift));
  Click(GeneralCB_ListenForCtrl);
  Click(OkBttn);
  EXPECT_EQ(PropsWnd, nullptr);
  ExpectStoredBool("ListenForCtrl", false);
  EXPECT_FALSE(ListenForCtrl);
}

TEST_F(OptionsDialogTest, ApplyRefreshesTheTrayThroughTheRegisteredRoutine) {
  // Static so that the captureless lambda can reach it and still convert to a plain function
  // pointer.
  static int refreshes;
  refreshes = 0;
  SetTrayRefresh([] { ++refreshes; });
  Open();
  Click(ApplyBttn);
  Click(OkBttn);
  // Unregisters before checking, so later tests call no routine. One refresh comes from Apply and
  // one from Ok.
  SetTrayRefresh(nullptr);
  EXPECT_EQ(refreshes, 2);
}

// --- Keys ---------------------------------------------------------------------------------------

class OptionsKeysTest : public OptionsDialogTest {
 protected:
  // Sends the keys as real input through Chord, then pumps for 150 ms so they arrive and pass
  // through OptionsDialogMessage.
  void Type(std::initializer_list<WORD> keys) {
    Chord(keys);
    Pump(150);
  }
  HWND Focus() { return GetFocus(); }
};

TEST_F(OptionsKeysTest, TabEscEnterAndCtrlTabWorkThroughTheMessageLoop) {
  TPropsWnd &dialog = Open();
  HWND h = dialog.Handle();
  // Real input goes to the foreground window, so the dialog must hold the foreground and the focus
  // before any key is sent.
  SetForegroundWindow(h);
  Pump(200);
  ASSERT_EQ(GetForegroundWindow(), h);
  ASSERT_TRUE(IsChild(h, Focus()));

  // Ctrl+Tab forward through every page and round; Ctrl+Shift+Tab back.
  for (int expected : {1, 2, 3, 4, 0}) {
    Type({VK_CONTROL, VK_TAB});
    EXPECT_EQ(dialog.CurrentPage(), expected);
    EXPECT_TRUE(IsWindowVisible(dialog.Page(expected)));
  }
  // From page 0, going back wraps to the last page, 4.
  Type({VK_CONTROL, VK_SHIFT, VK_TAB});
  EXPECT_EQ(dialog.CurrentPage(), 4);
  Type({VK_CONTROL, VK_TAB});
  EXPECT_EQ(dialog.CurrentPage(), 0);

  // Tab walks into the page and through the buttons.
  std::vector<int> seen;
  // Only membership is checked, not the order in which focus visits the controls.
  for (int i = 0; i < 6; ++i) {
    Type({VK_TAB});
    seen.push_back(GetDlgCtrlID(Focus()));
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), FolderLocationRB_Desktop), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), OkBttn), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), ApplyBttn), seen.end());

  // Arrows move within the radio group; Enter is Ok and stores.
  SetFocus(dialog.Control(FolderLocationRB_Desktop));
  Pump();
  // With auto radios the arrow key moves focus to the next radio of the group. Space then checks
  // it.
  Type({VK_DOWN});
  EXPECT_EQ(GetDlgCtrlID(Focus()), FolderLocationRB_MyComputer);
  Type({VK_SPACE});
  // Focus moves to the tab control so that Enter is not taken by a focused push button and goes to
  // the default button, Ok.
  SetFocus(dialog.Control(PropsPages));
  Pump();
  Type({VK_RETURN});
  EXPECT_EQ(PropsWnd, nullptr) << "Enter is Ok";
  EXPECT_EQ(GetPropString("Engine", "JunctionPoint", ""), "MyComputer");

  // Esc is Cancel.
  TPropsWnd &again = Open();
  SetForegroundWindow(again.Handle());
  Pump(100);
  // The click is not applied, so after Esc the stored value stays "MyComputer".
  Click(FolderLocationRB_Desktop);
  Type({VK_ESCAPE});
  EXPECT_EQ(PropsWnd, nullptr) << "Esc is Cancel";
  EXPECT_EQ(GetPropString("Engine", "JunctionPoint", ""), "MyComputer");
}

}  // namespace
