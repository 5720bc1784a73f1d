// The options dialog of the real Quillory.exe, driven from this process by control ids as another
// program would: how it opens, what Apply, Ok, Cancel and the close box store, and what the running
// program does with the stored settings at once.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/OptionsDialogRes.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/registry.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/KeysMaster.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/Screenshots.h"
#include "tests/support/ShellNamespace.h"
#include "tests/support/ShellRegistrationExpectations.h"
#include "tests/support/SpineViewer.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Typist.h"

using namespace testsupport;

namespace {

constexpr DWORD Patience = 20000;
constexpr char DialogClass[] = "TPropsWnd";
// Registry root that every settings read and write in these tests goes to; the Properties key
// under it is the one the dialog stores into.
const HKEY LM = HKEY_LOCAL_MACHINE;
// Tab order of the dialog's pages, so that an index given to SelectPage picks the child window
// that holds that page's controls.
constexpr int PageIds[] = {FoldersPropsPage, ClipboardPropsPage, KeyboardPropsPage, TrayIconPage,
                           PreviewWindowPage};
// Each tray double-click radio button; the out-of-range test expects that none of them is checked.
constexpr int DoubleClickRadios[] = {TrayIconRB_DoNothingOnDoubleClick, TrayIconRB_OpenNotesBrowserOnDoubleClick,
                                     TrayIconRB_PlainTextOnDoubleClick, TrayIconRB_PauseOnDoubleClick,
                                     TrayIconRB_OpenPropsOnDoubleClick};
// The track bar's factors, as the dialog stores them.
constexpr float Factors[] = {0.40f, 0.43f, 0.47f, 0.51f, 0.55f, 0.61f, 0.67f, 0.74f, 0.82f, 0.91f, 1.00f,
                             1.10f, 1.21f, 1.33f, 1.46f, 1.60f, 1.76f, 1.93f, 2.12f, 2.33f, 2.56f};

// Copies size raw bytes into a string, so that expected values can be compared byte for byte with
// what the registry holds.
std::string Bytes(const void *data, size_t size) { return std::string(static_cast<const char *>(data), size); }
// Four bytes of an int in memory order, so on x86 Number(250) is FA 00 00 00, typed REG_NONE like
// the other expectations built here.
RawValue Number(int value) { return RawValue{REG_NONE, Bytes(&value, 4)}; }
// A single byte, 01 or 00, which is the form the tests expect for stored booleans.
RawValue Boolean(bool value) {
  const char byte = value ? 1 : 0;
  return RawValue{REG_NONE, Bytes(&byte, 1)};
}
// The four bytes of a float; Float(Factors[10]) is the bit pattern of 1.0f.
RawValue Float(float value) { return RawValue{REG_NONE, Bytes(&value, 4)}; }
// Adds the terminating NUL that REG_SZ data carries, so Text("MyComputer") is 11 bytes.
RawValue Text(const std::string &text) { return RawValue{REG_SZ, text + '\0'}; }

// Renders a value for failure messages as its type number and hex bytes, for example "type 0: 01 "
// for Boolean(true).
std::string Describe(const std::optional<RawValue> &v) {
  if (!v) return "<missing>";
  std::string hex;
  char b[4];
  for (unsigned char c : v->bytes) {
    // Each byte needs three characters plus the NUL, which fills b exactly.
    snprintf(b, sizeof b, "%02X ", c);
    hex += b;
  }
  return "type " + std::to_string(v->type) + ": " + hex;
}

// NIM_MODIFY without flags succeeds exactly while the program's icon exists.
bool IconExists(HWND mainWindow) {
  NOTIFYICONDATAA nid{};
  // Uses the version 1 size, and the window and id must match the icon's own for the call to find
  // it; with uFlags left at zero the call changes nothing.
  nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
  nid.hWnd = mainWindow;
  nid.uID = 0;
  return Shell_NotifyIconA(NIM_MODIFY, &nid) != FALSE;
}

// Shared state for EnumWindows: the filter to apply and the running total.
struct WindowCount {
  DWORD processId;
  const char *className;
  int count;
};

// Counts only top-level windows, since EnumWindows visits no children; it returns TRUE so the walk
// always covers every window.
BOOL CALLBACK CountWindow(HWND hwnd, LPARAM param) {
  auto *c = reinterpret_cast<WindowCount *>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  // Class names longer than 63 characters are cut off and so never match.
  char name[64] = "";
  GetClassNameA(hwnd, name, sizeof name);
  if (pid == c->processId && lstrcmpA(name, c->className) == 0) ++c->count;
  return TRUE;
}

int CountProcessWindows(DWORD processId, const char *className) {
  WindowCount c{processId, className, 0};
  EnumWindows(&CountWindow, reinterpret_cast<LPARAM>(&c));
  return c.count;
}

class OptionsProgramTest : public CleanRegistryTest {
 protected:
  // Releases Shift and Ctrl first, so that a test that failed while holding a key cannot leave it
  // down for later tests. The program is stopped before the base class cleans the registry, so it
  // cannot write settings back afterwards.
  void TearDown() override {
    for (WORD vk : {VK_SHIFT, VK_CONTROL}) KeyUp(vk);
    typist.reset();
    if (program && program->IsRunning()) {
      EXPECT_TRUE(program->Stop());
    }
    program.reset();
    CleanRegistryTest::TearDown();
  }

  // Settings in the dialog's ranges, written before the start so that the Properties key has
  // something to compare byte for byte.
  static void WriteInRangeSettings() {
    // These are seven values, which is why the cancel test requires at least seven entries before
    // it starts.
    RegWriteInt(LM, QLPropertiesKey, "ClipperActivationDelay", true, 300);
    RegWriteBool(LM, QLPropertiesKey, "ListenForCtrl", true, true);
    RegWriteBool(LM, QLPropertiesKey, "ListenForShift", true, true);
    RegWriteBool(LM, QLPropertiesKey, "SaveClipsStack", true, false);
    RegWriteInt(LM, QLPropertiesKey, "SaveClipsMaxCount", true, 20);
    RegWriteInt(LM, QLPropertiesKey, "OnDoubleClick", true, 4);
    // 1.0f is Factors[10], so the track bar starts on a position whose stored factor is exact.
    const float factor = 1.0f;
    RegWriteBinary(LM, QLPropertiesKey, "QVTimeMultiplier", true, &factor, sizeof factor);
  }

  // The process wrapper is made once per test and reused, so the loops that reset the registry can
  // start the program again. ASSERT only leaves this helper, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void Start(const std::string &args = "") {
    if (!program) program = std::make_unique<ProgramUnderTest>("options");
    ASSERT_TRUE(program->Start(args));
    main = program->MainWindow();
    ASSERT_NE(main, nullptr);
  }
  // The shell registration is written at the start, the folder class's options verb last.
  void WaitForRegistration() {
    // Until this key exists the shell verb cannot reach the program, so tests that run the verb or
    // check the tray wait on it first.
    ASSERT_TRUE(
        WaitUntil([] { return KeyExists(HKEY_CLASSES_ROOT, FolderClassKey() + "\\shell\\options\\command"); },
                  Patience));
  }

  // The dialog of the program's process, while it is shown.
  HWND Dialog() const {
    // A dialog that exists but is hidden counts as absent here, while WaitForNoDialog waits until
    // the window is gone altogether.
    HWND d = FindProcessWindow(program->ProcessId(), DialogClass);
    return d && IsWindowVisible(d) ? d : nullptr;
  }
  // Counts every top-level window of the dialog's class in the process, visible or not, so a
  // second hidden dialog would also be noticed.
  int Dialogs() const { return CountProcessWindows(program->ProcessId(), DialogClass); }
  ::testing::AssertionResult WaitForDialog() {
    if (WaitUntil([&] { return Dialog() != nullptr; }, Patience)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no options dialog shown";
  }
  bool WaitForNoDialog() {
    return WaitUntil([&] { return FindProcessWindow(program->ProcessId(), DialogClass) == nullptr; }, Patience);
  }
  void Open() {
    // Posted rather than sent, so the test does not block on the program's thread; WaitForDialog
    // then polls until the window is visible.
    PostMessageA(main, WM_QL_OPENOPTIONSDIALOG, 0, 0);
    ASSERT_TRUE(WaitForDialog());
  }

  // Looks on the dialog first and then on each page in PageIds order. An id found on several pages
  // resolves to the earliest one, and nullptr comes back once the dialog is gone.
  HWND Control(int id) const {
    HWND d = FindProcessWindow(program->ProcessId(), DialogClass);
    if (!d) return nullptr;
    if (HWND c = GetDlgItem(d, id)) return c;
    for (int page : PageIds)
      if (HWND p = GetDlgItem(d, page))
        if (HWND c = GetDlgItem(p, id)) return c;
    return nullptr;
  }
  int Page() const { return static_cast<int>(SendMessageA(Control(PropsPages), TCM_GETCURSEL, 0, 0)); }
  void SelectPage(int page) {
    // TCM_SETCURFOCUS sends the selection-change notifications, so the dialog swaps the visible
    // page as it would for a user click. TCM_SETCURSEL does not send them.
    SendMessageA(Control(PropsPages), TCM_SETCURFOCUS, page, 0);
    EXPECT_EQ(Page(), page);
    EXPECT_TRUE(IsWindowVisible(Control(PageIds[page])));
  }
  bool Checked(int id) const { return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void Click(int id) {
    HWND c = Control(id);
    ASSERT_NE(c, nullptr) << id;
    SendMessageA(c, BM_CLICK, 0, 0);
  }
  void SetChecked(int id, bool on) {
    // Clicks only when the state differs, so calling it twice with the same value leaves the box
    // as it is.
    if (Checked(id) != on) Click(id);
    ASSERT_EQ(Checked(id), on) << id;
  }
  int UpDown(int id) const { return static_cast<int>(SendMessageA(Control(id), UDM_GETPOS32, 0, 0)); }
  int TrackBar() const { return static_cast<int>(SendMessageA(Control(PreviewWindowTB_Delay), TBM_GETPOS, 0, 0)); }
  int Placement() const {
    return static_cast<int>(SendMessageA(Control(PreviewWindowCB_WhereToShow), CB_GETCURSEL, 0, 0));
  }

  // Reads straight from the registry, so it shows only what the program has actually stored, not
  // what the dialog displays.
  static std::optional<RawValue> Stored(const char *name) { return ReadRawValue(LM, QLPropertiesKey, name); }
  static void ExpectStored(const char *name, const RawValue &expected) {
    const auto got = Stored(name);
    // A missing value fails here and prints as "<missing>" rather than throwing.
    EXPECT_TRUE(got && *got == expected) << name << " is " << Describe(got) << ", not " << Describe(expected);
  }
  // A map of every value under Properties; comparing two such maps shows any value added, removed
  // or changed.
  static std::map<std::string, RawValue> Properties() { return KeyValues(LM, QLPropertiesKey); }

  std::unique_ptr<ProgramUnderTest> program;
  std::unique_ptr<Typist> typist;
  HWND main = nullptr;
};

// --- Opening ------------------------------------------------------------------------------------

TEST_F(OptionsProgramTest, OneDialogOpensOnPageZeroWhateverAsksAndKeepsItsUnsavedChanges) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(WaitForRegistration());

  // "-CONFIG" while the program runs: the new process hands over and ends.
  const RunResult config = program->RunSecondInstance("-CONFIG");
  // The second process must finish with code 0, meaning it passed the request on to the running
  // instance and did not stay.
  EXPECT_TRUE(config.finished);
  EXPECT_EQ(config.exitCode, 0u);
  ASSERT_TRUE(WaitForDialog());
  const HWND first = Dialog();
  EXPECT_EQ(Dialogs(), 1);
  EXPECT_EQ(Page(), 0);
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == first; }, Patience)) << "brought to the front";
  // Active as the foreground window: its caption drawn active, the focus on one of its controls.
  auto captionColour = [first] {
    RECT frame{};
    GetWindowRect(first, &frame);
    HDC screen = GetDC(nullptr);
    // Samples the screen 150 pixels in from the left and just below the top frame, which is inside
    // the title bar. A window lying over that spot would change the reading.
    const COLORREF colour = GetPixel(screen, frame.left + 150, frame.top + GetSystemMetrics(SM_CYFRAME) + 6);
    ReleaseDC(nullptr, screen);
    return colour;
  };
  EXPECT_TRUE(WaitUntil([&] {
    const COLORREF c = captionColour();
    // Both inactive caption colours are excluded, because the title bar may be drawn as a
    // gradient.
    return c != GetSysColor(COLOR_INACTIVECAPTION) && c != GetSysColor(COLOR_GRADIENTINACTIVECAPTION);
  }, 3000)) << "the caption is drawn inactive";
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  // The dialog counts as active only if its thread's keyboard focus is on one of its own child
  // controls.
  EXPECT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(first, nullptr), &gui) && IsChild(first, gui.hwndFocus));

  // Page 3 with a change; 1127 in a burst brings back page 0 of the same window, the change kept.
  SelectPage(3);
  const bool shown = Checked(TrayIconCB_ShowIcon);
  Click(TrayIconCB_ShowIcon);
  ASSERT_NE(Checked(TrayIconCB_ShowIcon), shown);
  // Fifty requests in a row, to check that repeated requests reuse the open dialog and do not
  // stack up new ones.
  for (int i = 0; i < 50; ++i) PostMessageA(main, WM_QL_OPENOPTIONSDIALOG, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return Page() == 0; }, Patience));
  // The burst is answered once the main window has taken all of it.
  SendMessageA(main, WM_NULL, 0, 0);
  // Same handle as before: the window was brought back, not rebuilt, which is why the unsaved
  // check stays.
  EXPECT_EQ(Dialog(), first);
  EXPECT_EQ(Dialogs(), 1);
  EXPECT_TRUE(IsWindowVisible(Control(PageIds[0])));
  EXPECT_FALSE(IsWindowVisible(Control(PageIds[3])));
  EXPECT_NE(Checked(TrayIconCB_ShowIcon), shown) << "the change is still shown";

  // The folder's "options" verb, as the file browser runs it, reaches the running instance.
  Click(CancelBttn);
  ASSERT_TRUE(WaitForNoDialog());
  // Running a verb through the shell may use COM, so the thread is initialised around the call.
  CoInitialize(nullptr);
  const std::string cls = FolderClassKey();
  const std::string dir = program->Dir();
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // SEE_MASK_CLASSNAME runs the verb from the given class key and does not look it up from the
  // file. NOCLOSEPROCESS returns the handle of the started process, and FLAG_NO_UI suppresses
  // error boxes.
  info.fMask = SEE_MASK_CLASSNAME | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpClass = cls.c_str();
  info.lpVerb = "options";
  info.lpFile = dir.c_str();
  info.nShow = SW_SHOWNORMAL;
  EXPECT_TRUE(ShellExecuteExA(&info)) << GetLastError();
  CoUninitialize();
  // The shell may finish the verb without starting a process, leaving no handle, so the wait is
  // only done when there is one.
  if (info.hProcess) {
    EXPECT_EQ(WaitForSingleObject(info.hProcess, Patience), WAIT_OBJECT_0) << "the handing process ends";
    CloseHandle(info.hProcess);
  }
  ASSERT_TRUE(WaitForDialog());
  EXPECT_EQ(Dialogs(), 1);
  EXPECT_EQ(Page(), 0);
  EXPECT_TRUE(Checked(TrayIconCB_ShowIcon) == shown) << "a new dialog loads the stored setting";
}

TEST_F(OptionsProgramTest, ConfigAtTheStartOpensTheDialogOnceAllWindowsExist) {
  ASSERT_NO_FATAL_FAILURE(Start("-CONFIG"));
  ASSERT_TRUE(WaitForDialog());
  // Both windows already exist when the dialog becomes visible, which shows that -CONFIG waited
  // for the rest of the program's windows.
  EXPECT_NE(FindProcessWindow(program->ProcessId(), "TClipperWnd"), nullptr);
  EXPECT_NE(FindProcessWindow(program->ProcessId(), "TWhereIsYourSmile"), nullptr);
  EXPECT_EQ(Dialogs(), 1);
  EXPECT_EQ(Page(), 0);
  // The records browser stays hidden while the dialog opens at the start.
  HWND notes = FindProcessWindow(program->ProcessId(), "TWhereIsYourSmile");
  EXPECT_FALSE(notes && IsWindowVisible(notes));
}

// --- Storing ------------------------------------------------------------------------------------

TEST_F(OptionsProgramTest, CancelAndTheCloseBoxStoreNothingAndCancelAfterApplyKeepsWhatWasApplied) {
  WriteInRangeSettings();
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto before = Properties();
  // Seven is the number of values WriteInRangeSettings writes, so a smaller map means the setup
  // did not take.
  ASSERT_GE(before.size(), 7u);

  // Captureless lambdas convert to plain function pointers, so both ways of closing run through
  // the same loop body.
  const struct {
    const char *how;
    void (*close)(HWND dialog);
  } closers[] = {
      {"Cancel", [](HWND d) { SendMessageA(GetDlgItem(d, CancelBttn), BM_CLICK, 0, 0); }},
      {"close box", [](HWND d) { SendMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const auto &closer : closers) {
    SCOPED_TRACE(closer.how);
    ASSERT_NO_FATAL_FAILURE(Open());
    SelectPage(2);
    Click(GeneralCB_ListenForShift);
    // The changes cover three settings across two pages, so that a close which stored any single
    // page would still show up in the map comparison.
    SendMessageA(Control(GeneralUpDown_ActivateByShiftDelay), UDM_SETPOS32, 0, 2000);
    SelectPage(4);
    // Position 17 would be stored as Factors[17], 1.93, if anything were saved.
    SendMessageA(Control(PreviewWindowTB_Delay), TBM_SETPOS, TRUE, 17);
    closer.close(Dialog());
    EXPECT_TRUE(WaitForNoDialog());
    EXPECT_EQ(Properties(), before);
  }

  // Applied, then cancelled: what was applied stays.
  ASSERT_NO_FATAL_FAILURE(Open());
  SetChecked(GeneralCB_ListenForShift, false);
  // Apply stores ListenForShift at once; the Cancel that follows must not undo it, and must not
  // store the later ListenForCtrl change.
  Click(ApplyBttn);
  EXPECT_NE(Dialog(), nullptr) << "Apply keeps the dialog";
  SetChecked(GeneralCB_ListenForCtrl, false);
  Click(CancelBttn);
  EXPECT_TRUE(WaitForNoDialog());
  ExpectStored("ListenForShift", Boolean(false));
  ExpectStored("ListenForCtrl", Boolean(true));

}

// Every way the program ends with the dialog open and changed: it goes first, storing nothing.
TEST_F(OptionsProgramTest, EveryEndWithTheDialogOpenDestroysItFirstAndStoresNothing) {
  // Each entry ends the program in a different way, and the loop checks for every one that the
  // dialog goes before the main window and that nothing gets stored.
  const struct {
    const char *how;
    void (*end)(ProgramUnderTest &program, HWND main);
  } ends[] = {
      {"-UNLOAD",
       [](ProgramUnderTest &p, HWND) {
         const RunResult unload = p.RunSecondInstance("-UNLOAD");
         EXPECT_TRUE(unload.finished);
         EXPECT_EQ(unload.exitCode, 0u);
       }},
      {"Stop", [](ProgramUnderTest &, HWND main) { PostMessageA(main, WM_QL_UNLOADAPP, 0, 0); }},
      {"logoff",
       [](ProgramUnderTest &, HWND main) {
         DWORD_PTR answer = 0;
         // Logging off must be allowed, so the program is expected to answer TRUE; WM_ENDSESSION
         // with TRUE then tells it that the session really ends.
         EXPECT_TRUE(SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, Patience, &answer));
         EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
         SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, Patience, &answer);
       }},
  };
  for (const auto &e : ends) {
    SCOPED_TRACE(e.how);
    // A fresh registry and a fresh process for each round, so that one way of ending cannot affect
    // the next.
    ResetProgramRegistry();
    WriteInRangeSettings();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Open());
    const HWND dialog = Dialog();
    SelectPage(2);
    SetChecked(GeneralCB_ListenForCtrl, false);
    // Watched from another thread until the process is gone (the ends wait for it): the main
    // window must never go while the dialog is left.
    bool dialogLeftAlone = false;
    // Copies taken here so the watcher thread does not touch the fixture while the main thread
    // drives the end.
    const HANDLE process = program->Process();
    const HWND mainWindow = main;
    std::thread watcher([&] {
      const DWORD start = GetTickCount();
      // Polls with Sleep(0) until the process exits or Patience runs out, so a program that hangs
      // cannot keep the thread alive for ever. dialogLeftAlone is read only after join, which
      // orders the two threads.
      while (WaitForSingleObject(process, 0) == WAIT_TIMEOUT && GetTickCount() - start < Patience) {
        if (!IsWindow(mainWindow) && IsWindow(dialog)) dialogLeftAlone = true;
        Sleep(0);
      }
    });
    e.end(*program, main);
    EXPECT_EQ(WaitForSingleObject(process, Patience), WAIT_OBJECT_0) << "the program did not end";
    watcher.join();
    EXPECT_FALSE(dialogLeftAlone) << "the dialog outlived the main window";
    EXPECT_EQ(program->ExitCode(), 0u);
    // The ListenForCtrl change was never applied, so the value written before the start must still
    // be stored.
    ExpectStored("ListenForCtrl", Boolean(true));
  }
}

// Written before the start, out of the dialog's ranges: shown clamped, stored within the ranges.
TEST_F(OptionsProgramTest, OutOfRangeValuesAreShownClampedAndAppliedWithinTheRanges) {
  const double eightBytes = 1.0;
  const char oneByte = 0x3F;
  const struct {
    const char *what;
    const void *factor;
    DWORD factorSize;
  } starts[] = {{"a factor of 1 byte", &oneByte, 1}, {"a factor of 8 bytes", &eightBytes, 8}};
  for (const auto &s : starts) {
    SCOPED_TRACE(s.what);
    ResetProgramRegistry();
    // Each value is out of range, or a choice that does not exist; the expectations below give
    // what each one is clamped to: 100 becomes 250, 0 becomes 1, 500 becomes 128 and 7 becomes 0.
    RegWriteInt(LM, QLPropertiesKey, "ClipperActivationDelay", true, 100);
    RegWriteInt(LM, QLPropertiesKey, "SaveClipsMaxCount", true, 0);
    RegWriteInt(LM, QLPropertiesKey, "SaveClipsMaxSize", true, 500);
    RegWriteInt(LM, QLPropertiesKey, "QuickViewPlacement", true, 7);
    RegWriteInt(LM, QLPropertiesKey, "QuickViewBackground", true, 2);
    RegWriteInt(LM, QLPropertiesKey, "OnDoubleClick", true, 9);
    RegWriteBinary(LM, QLPropertiesKey, "QVTimeMultiplier", true, s.factor, s.factorSize);
    ASSERT_NO_FATAL_FAILURE(Start("-CONFIG"));
    ASSERT_TRUE(WaitForDialog());

    EXPECT_EQ(UpDown(GeneralUpDown_ActivateByShiftDelay), 250);
    EXPECT_EQ(UpDown(ClipboardUpDown_SaveClipsMaxCount), 1);
    EXPECT_EQ(UpDown(ClipboardUpDown_SaveClipsMaxSize), 128);
    EXPECT_EQ(Placement(), 0);
    EXPECT_FALSE(Checked(PreviewWindowCB_SolidBG));
    // An unknown double-click value shows no radio button as selected, yet Apply below is expected
    // to store 4.
    for (int radio : DoubleClickRadios) EXPECT_FALSE(Checked(radio)) << radio;
    const int position = TrackBar();
    // Any position in 0..20 is accepted, because which one gets picked for a malformed factor is
    // left open.
    EXPECT_GE(position, 0);
    EXPECT_LE(position, 20);

    Click(ApplyBttn);
    ExpectStored("ClipperActivationDelay", Number(250));
    ExpectStored("SaveClipsMaxCount", Number(1));
    ExpectStored("SaveClipsMaxSize", Number(128));
    ExpectStored("QuickViewPlacement", Number(0));
    ExpectStored("QuickViewBackground", Number(0));
    ExpectStored("OnDoubleClick", Number(4));
    // The guard keeps an out-of-range position from indexing past the 21 entries of Factors; the
    // checks above already fail in that case.
    if (position >= 0 && position <= 20) {
      ExpectStored("QVTimeMultiplier", Float(Factors[position]));
    }
    EXPECT_NE(Dialog(), nullptr);
    // Stopped so that the next round's Start launches a new process, which reads the newly written
    // values.
    ASSERT_TRUE(program->Stop());
  }
}

// --- What the program does with Apply -------------------------------------------------------------

TEST_F(OptionsProgramTest, TheTrayIconTheDoubleClickAndTheJunctionFollowApplyAtOnce) {
  // Asking for the desktop window brings up the virtual desktop, and its taskbar shortly after.
  GetDesktopWindow();
  ASSERT_TRUE(WaitUntil([] { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; }, Patience))
      << "no taskbar: this needs a Wine virtual desktop";
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(WaitForRegistration());
  ASSERT_TRUE(WaitUntil([&] { return IconExists(main); }, Patience));
  ASSERT_NO_FATAL_FAILURE(Open());

  // The tray icon, off and on again.
  SelectPage(3);
  SetChecked(TrayIconCB_ShowIcon, false);
  Click(ApplyBttn);
  // The value is stored and the icon removed from the same Apply, without closing the dialog.
  ExpectStored("ShowTrayIcon", Boolean(false));
  EXPECT_TRUE(WaitUntil([&] { return !IconExists(main); }, Patience)) << "the icon is still there";
  SetChecked(TrayIconCB_ShowIcon, true);
  Click(ApplyBttn);
  ExpectStored("ShowTrayIcon", Boolean(true));
  EXPECT_TRUE(WaitUntil([&] { return IconExists(main); }, Patience)) << "the icon did not come back";

  // The folder's junction: My computer, and applied again it stays there.
  SelectPage(0);
  CoInitialize(nullptr);
  // The junction starts on the desktop; the choice below moves it.
  ASSERT_TRUE(FindOnDesktop().has_value());
  Click(FolderLocationRB_MyComputer);
  // Applying the same choice a second time must leave the junction where it is, not delete it or
  // create it twice.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Click(ApplyBttn);
    // value_or turns a missing value into an empty one, so the check fails cleanly and does not
    // dereference nothing.
    EXPECT_EQ(ReadRawValue(LM, QLEngineKey, "JunctionPoint").value_or(RawValue{}), Text("MyComputer"));
    EXPECT_TRUE(KeyExists(LM, JunctionKey("MyComputer")));
    EXPECT_FALSE(KeyExists(LM, JunctionKey("Desktop")));
    EXPECT_TRUE(FindInMyComputer().has_value());
    EXPECT_FALSE(FindOnDesktop().has_value());
  }
  CoUninitialize();

  // A double click opens the dialog: Ok closes it, a double click on the icon opens it again.
  SelectPage(3);
  Click(TrayIconRB_OpenPropsOnDoubleClick);
  Click(OkBttn);
  EXPECT_TRUE(WaitForNoDialog());
  // Selecting that radio button is expected to store 0.
  ExpectStored("OnDoubleClick", Number(0));
  // Imitates the shell's tray callback, whose lParam carries the mouse message, so the double
  // click reaches the program without a real icon click.
  PostMessageA(main, WM_QL_TRAYCALLBACK, 0, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(WaitForDialog());
  // Reopened by the tray, the dialog starts on page 0 again, as it does when opened in any other
  // way.
  EXPECT_EQ(Page(), 0);
}

TEST_F(OptionsProgramTest, ShiftOffAndALongerDelayTakeEffectInTheTypingProgram) {
  // A short delay of 300, so that a Ctrl hold of Patience is sure to open the pop-up before the
  // delay is raised.
  RegWriteInt(LM, QLPropertiesKey, "ClipperActivationDelay", true, 300);
  RegWriteBool(LM, QLPropertiesKey, "SaveClipsStack", true, false);
  ASSERT_TRUE(EmptyTheClipboard());
  ASSERT_NO_FATAL_FAILURE(Start());
  MonitorBlockView block;
  // Waits until the shared block names this process as its master, so that key handling is known
  // to belong to the program under test.
  ASSERT_TRUE(WaitUntil([&] { return block.Read().masterProcessId == program->ProcessId(); }, Patience));
  // A clip for the pop-up to show, copied once the program watches the clipboard.
  ASSERT_TRUE(WaitUntil([&] { return ClipsWindowOf(program->ProcessId()) != nullptr; }, Patience));
  ASSERT_TRUE(SetClipboardText("held keys"));
  ASSERT_TRUE(WaitUntil([&] { return TopClipText() == "held keys"; }, Patience));
  typist = std::make_unique<Typist>();
  ASSERT_TRUE(typist->Started());

  auto popup = [&] {
    HWND w = FindProcessWindow(program->ProcessId(), "TICanFly");
    return w && IsWindowVisible(w);
  };
  // Focuses the typing window, then presses the key and waits until that window received a
  // key-down, so the key was really delivered. It then polls the pop-up every 5 ms for ms
  // milliseconds and releases the key.
  auto hold = [&](WORD vk, DWORD ms) {
    EXPECT_TRUE(typist->Focus());
    const size_t downs = typist->Events(WM_KEYDOWN).size();
    EXPECT_TRUE(KeyDown(vk));
    EXPECT_TRUE(WaitUntil([&] { return typist->Events(WM_KEYDOWN).size() > downs; }, Patience));
    bool seen = false;
    // seen latches true, which ends the wait early once the pop-up has shown.
    WaitUntil([&] { return seen = seen || popup(); }, ms, 5);
    EXPECT_TRUE(KeyUp(vk));
    // The pop-up must close after release before the next hold starts, or that hold could see this
    // one's pop-up.
    EXPECT_TRUE(WaitUntil([&] { return !popup(); }, Patience));
    return seen;
  };

  ASSERT_NO_FATAL_FAILURE(Open());
  SelectPage(2);
  SetChecked(GeneralCB_ListenForShift, false);
  Click(OkBttn);
  ASSERT_TRUE(WaitForNoDialog());
  ExpectStored("ListenForShift", Boolean(false));
  // Shift is off now: even a 1.5 s hold must not open the pop-up.
  EXPECT_FALSE(hold(VK_SHIFT, 1500)) << "Shift opened the pop-up";
  // Ctrl is still on and must open the pop-up, proving the keys are handled one by one.
  EXPECT_TRUE(hold(VK_CONTROL, Patience)) << "Ctrl no longer opens the pop-up";

  ASSERT_NO_FATAL_FAILURE(Open());
  SelectPage(2);
  SendMessageA(Control(GeneralUpDown_ActivateByShiftDelay), UDM_SETPOS32, 0, 3000);
  Click(OkBttn);
  ASSERT_TRUE(WaitForNoDialog());
  ExpectStored("ClipperActivationDelay", Number(3000));
  // With the delay at 3000 a 1.5 s Ctrl hold is too short, where before it was enough.
  EXPECT_FALSE(hold(VK_CONTROL, 1500)) << "a 1.5 s hold opened the pop-up";
}

// Apply when the settings cannot be written: nothing said, nothing stored, the dialog stays.
TEST_F(OptionsProgramTest, ApplyWithoutWriteAccessIsSilentAndKeepsTheDialog) {
  WriteInRangeSettings();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Open());
  const auto before = Properties();

  // Everyone may read the key but not write to it.
  HKEY key;
  // READ_CONTROL and WRITE_DAC are exactly what is needed to read the key's access list and
  // replace it.
  ASSERT_EQ(RegOpenKeyExA(LM, QLPropertiesKey, 0, READ_CONTROL | WRITE_DAC, &key), ERROR_SUCCESS);
  EXPLICIT_ACCESSA deny{};
  // Denies setting values and creating subkeys while leaving reading allowed, so the program can
  // still load its settings but cannot store them.
  deny.grfAccessPermissions = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
  deny.grfAccessMode = DENY_ACCESS;
  deny.grfInheritance = NO_INHERITANCE;
  deny.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  deny.Trustee.ptstrName = const_cast<char *>("EVERYONE");
  PACL oldAcl = nullptr, newAcl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &oldAcl, nullptr, &sd),
            ERROR_SUCCESS);
  // Merges the deny entry into the existing list; oldAcl points into sd, so sd is freed only after
  // oldAcl has been put back.
  ASSERT_EQ(SetEntriesInAclA(1, &deny, oldAcl, &newAcl), ERROR_SUCCESS);
  ASSERT_EQ(SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, newAcl, nullptr),
            ERROR_SUCCESS);
  // Probes from this process whether the deny really blocks writes; when it does not, the
  // stored-value check is skipped and the test fails below.
  const bool denied = !RegWriteBool(LM, QLPropertiesKey, "ListenForShift", false, false);

  SelectPage(2);
  SetChecked(GeneralCB_ListenForShift, false);
  Click(ApplyBttn);
  // A round trip through the main window, so that any message box the Apply raised would already
  // exist before the count.
  SendMessageA(main, WM_NULL, 0, 0);
  const HWND dialog = Dialog();
  EXPECT_NE(dialog, nullptr) << "Apply closed the dialog";
  EXPECT_TRUE(program->IsRunning());
  // "#32770" is the standard dialog class, which message boxes use.
  EXPECT_EQ(CountProcessWindows(program->ProcessId(), "#32770"), 0) << "a message box came up";
  if (denied) {
    EXPECT_EQ(Properties(), before);
  }

  // Writable again: the next Apply stores.
  EXPECT_EQ(SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, oldAcl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(newAcl);
  LocalFree(sd);
  RegCloseKey(key);
  ASSERT_TRUE(denied) << "the registry let this process write to a key that denies it";
  // The checkbox is still unchecked from before, so this Apply stores the same change the blocked
  // one could not.
  Click(ApplyBttn);
  ExpectStored("ListenForShift", Boolean(false));
}

// --- Keys, help and looks -----------------------------------------------------------------------

TEST_F(OptionsProgramTest, TabEscEnterAndF1WorkInTheProgramsDialog) {
  WriteInRangeSettings();
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Open());
  const HWND dialog = Dialog();
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
  // Reads the focus of the dialog's thread, since this test's own thread has no focus to report.
  auto focus = [&] {
    GetGUIThreadInfo(thread, &gui);
    return gui.hwndFocus;
  };
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }, Patience));

  // Each page seen in its frame with the taskbar.
  for (int page = 0; page < 5; ++page) {
    SelectPage(page);
    RequestScreenshot("options-page-" + std::to_string(page), 300);
  }
  // The placement list dropped down shows all five items.
  SendMessageA(Control(PreviewWindowCB_WhereToShow), CB_SHOWDROPDOWN, TRUE, 0);
  RequestScreenshot("options-page-4-list", 300);
  SendMessageA(Control(PreviewWindowCB_WhereToShow), CB_SHOWDROPDOWN, FALSE, 0);
  SelectPage(0);

  // Tab walks into the page and through the buttons.
  std::vector<int> seen;
  // Six Tab presses. A wait that times out records the same id again, so the check only requires
  // that each of the four controls turns up somewhere.
  for (int i = 0; i < 6; ++i) {
    const HWND was = focus();
    TapKey(VK_TAB);
    WaitUntil([&] { return focus() != was; }, 3000);
    seen.push_back(GetDlgCtrlID(focus()));
  }
  for (int id : {FolderLocationRB_Desktop, OkBttn, CancelBttn, ApplyBttn})
    EXPECT_NE(std::find(seen.begin(), seen.end(), id), seen.end()) << id;

  // Esc is Cancel: nothing stored.
  const auto before = Properties();
  SelectPage(2);
  Click(GeneralCB_ListenForShift);
  // Makes sure the Esc from TapKey reaches the dialog, since the click before was sent without
  // moving keyboard input.
  SetForegroundWindow(dialog);
  TapKey(VK_ESCAPE);
  EXPECT_TRUE(WaitForNoDialog()) << "Esc left the dialog open";
  EXPECT_EQ(Properties(), before);

  // Enter is Ok: stored and closed.
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == Dialog(); }, Patience));
  SelectPage(2);
  SetChecked(GeneralCB_ListenForShift, false);
  // With lParam TRUE, focus moves to the tab control, so Enter reaches the dialog's default
  // handling and not a button that happens to have focus.
  SendMessageA(Dialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(PropsPages)), TRUE);
  TapKey(VK_RETURN);
  EXPECT_TRUE(WaitForNoDialog()) << "Enter left the dialog open";
  ExpectStored("ListenForShift", Boolean(false));

  // F1 opens the help file beside the program.
  ASSERT_TRUE(CopyFileTo(DeliverablesDir() + "\\Quillory.chm", program->Dir() + "\\Quillory.chm"));
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == Dialog(); }, Patience));
  TapKey(VK_F1);
  // The test only waits for a window of the help viewer's class in the program's process; it does
  // not check the page shown.
  EXPECT_TRUE(WaitUntil([&] { return FindProcessWindow(program->ProcessId(), "HH Parent") != nullptr; }, Patience))
      << "no help window";
  RequestScreenshot("options-help", 500);
}

}  // namespace
