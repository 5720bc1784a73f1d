// Automatic pasting in a running Quillory: text another program copies lands in the current record
// by the chosen mode, Quillory's own writes never do, and the clipboard viewer chain keeps working
// for the viewers around it. Also the names "-OPEN" hands over.
#include <gtest/gtest.h>
#include <richedit.h>
#include <shlobj.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "notes/WhereIsYourSmileRes.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/FileDialogs.h"
#include "tests/support/SampleImages.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SpineViewer.h"
#include "tests/support/Typist.h"
#include "tests/system/notes/NotesProgramFixture.h"

using namespace testsupport;

namespace {

constexpr char AutoFile[] = "Auto.QuillClipsLib";

// A clipboard viewer of the test process: counts the change notifications it is passed and passes
// the chain's messages on, as a well-behaved viewer does. It leaves the chain when destroyed.
class ChainViewer {
 public:
  ChainViewer() {
    static ATOM atom = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "QLTestChainViewer";
      return RegisterClassA(&wc);
    }();
    (void)atom;
    hwnd_ = CreateWindowExA(0, "QLTestChainViewer", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    next_ = SetClipboardViewer(hwnd_);
  }
  ~ChainViewer() { Leave(); }
  ChainViewer(const ChainViewer &) = delete;
  ChainViewer &operator=(const ChainViewer &) = delete;

  void Leave() {
    if (!hwnd_) return;
    ChangeClipboardChain(hwnd_, next_);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  int Draws() const { return draws_; }
  HWND Next() const { return next_; }
  HWND Window() const { return hwnd_; }

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    auto *self = reinterpret_cast<ChainViewer *>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (self && m == WM_DRAWCLIPBOARD) {
      ++self->draws_;
      if (self->next_) SendMessageA(self->next_, m, wp, lp);
      return 0;
    }
    if (self && m == WM_CHANGECBCHAIN) {
      if (reinterpret_cast<HWND>(wp) == self->next_)
        self->next_ = reinterpret_cast<HWND>(lp);
      else if (self->next_)
        SendMessageA(self->next_, m, wp, lp);
      return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
  }
  HWND hwnd_ = nullptr;
  HWND next_ = nullptr;
  int draws_ = 0;
};

// A rectangle of another process's toolbar button, in screen coordinates: the toolbar writes it
// into memory of its own process.
RECT RemoteButtonRect(HWND toolbar, int id) {
  RECT r{};
  DWORD pid = 0;
  GetWindowThreadProcessId(toolbar, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return r;
  if (void *remote = VirtualAllocEx(process, nullptr, sizeof r, MEM_COMMIT, PAGE_READWRITE)) {
    if (SendMessageA(toolbar, TB_GETRECT, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(remote)))
      ReadProcessMemory(process, remote, &r, sizeof r, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT *>(&r), 2);
  return r;
}

HWND OpenMenuWindow() {
  for (HWND w = FindWindowA("#32768", nullptr); w; w = FindWindowExA(nullptr, w, "#32768", nullptr))
    if (IsWindowVisible(w)) return w;
  return nullptr;
}

class AutoPasteTest : public NotesProgramTest {
 protected:
  void TearDown() override {
    // Leaving the chain, the program's windows send chain messages to the test's viewers: it
    // must be ended while this thread pumps messages.
    if (program && program->IsRunning()) EXPECT_NO_FATAL_FAILURE(StopPumping());
    typist.reset();
    NotesProgramTest::TearDown();
    after.reset();
    before.reset();
  }
  void StopPumping() {
    PostMessageA(program->MainWindow(), WM_QL_UNLOADAPP, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !program->IsRunning(); }, Patience));
  }
  // Starts on a small file with a viewer of the test joined before the program, so that every
  // notification the notes window handled reaches it afterwards; another window is in front.
  void StartOn(const std::vector<std::string> &records) {
    ASSERT_TRUE(EmptyTheClipboard());
    before = std::make_unique<ChainViewer>();
    WriteLib(AutoFile, RecordsFileBytes(records));
    ASSERT_NO_FATAL_FAILURE(Start("-OPEN " + std::string(AutoFile)));
    ASSERT_TRUE(WaitUntil([&] { return NotesVisible() && Caption() == "Auto"; }, Patience)) << Caption();
    typist = std::make_unique<Typist>();
    ASSERT_TRUE(typist->Started());
    ASSERT_TRUE(typist->Focus());
  }
  HWND ToolBar() const { return GetDlgItem(Notes(), IDC_TOOLBAR); }
  // A real click on a button of the toolbar: the mouse is moved onto it first and the button
  // waited for to light up, so that the click is not taken for part of the last one.
  void ClickButton(int id) {
    const RECT r = RemoteButtonRect(ToolBar(), id);
    ASSERT_GT(r.right, r.left);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const LRESULT index = SendMessageA(ToolBar(), TB_COMMANDTOINDEX, static_cast<WPARAM>(id), 0);
    // A tooltip left standing from the last hover may cover the button: take it away, and move
    // on the button until the toolbar has seen the mouse there.
    if (HWND tip = reinterpret_cast<HWND>(SendMessageA(ToolBar(), TB_GETTOOLTIPS, 0, 0)))
      SendMessageA(tip, TTM_POP, 0, 0);
    int nudge = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
          if (SendMessageA(ToolBar(), TB_GETHOTITEM, 0, 0) == index) return true;
          MoveMouseTo(POINT{at.x + (nudge++ % 3) - 1, at.y});
          return false;
        },
        Patience, 100));
    ASSERT_TRUE(Click(MouseButton::Left, at));
  }
  bool PasteBtnDown() const { return SendMessageA(ToolBar(), TB_ISBUTTONCHECKED, IDC_PASTEBTN, 0) != 0; }
  bool Enabled(int id) const { return SendMessageA(ToolBar(), TB_ISBUTTONENABLED, id, 0) != 0; }
  void SetEditor(const std::string &text, int selStart, int selEnd) {
    SendMessageA(Editor(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(Editor(), EM_SETSEL, selStart, selEnd);
  }
  // Runs something that changes the clipboard and waits until the notes window has handled the
  // change (it passes it on to the viewer joined before it) — `changes` notifications of it.
  void Changing(const std::function<void()> &change, int changes = 1) {
    const int seen = before->Draws();
    change();
    ASSERT_TRUE(WaitUntil([&] { return before->Draws() >= seen + changes; }, Patience))
        << "notifications passed on: " << before->Draws() - seen;
  }
  void Copy(const std::string &text) {
    ASSERT_NO_FATAL_FAILURE(Changing([&] { ASSERT_TRUE(SetClipboardText(text)); }));
  }
  std::unique_ptr<ChainViewer> before, after;
  std::unique_ptr<Typist> typist;
};

struct PlacementCase {
  const char *name;
  int mode;
  std::string record;
  int selStart, selEnd;
  std::string copied;
  bool withRichText;  // "Rich Text Format" with other words beside CF_TEXT
  std::string expected;
};

}  // namespace

TEST_F(AutoPasteTest, CopiedTextLandsByModeAndQuilloryNeverCollectsItsOwnWrites) {
  ASSERT_NO_FATAL_FAILURE(StartOn({"line", "second"}));
  EXPECT_FALSE(PasteBtnDown());
  const UINT modeIds[] = {IDM_AUTOPASTE_OFF, IDM_AUTOPASTE_CARET, IDM_AUTOPASTE_TOP, IDM_AUTOPASTE_BOTTOM};
  const UINT rtf = RegisterFormat("Rich Text Format");
  const std::vector<PlacementCase> cases = {
      {"off", 0, "line", 2, 2, "word", false, "line"},
      {"caret", 1, "line", 2, 2, "word", false, "liwordne"},
      {"caret, selection kept", 1, "line", 1, 3, "word", false, "lwordine"},
      {"caret, plain text of rich text", 1, "line", 4, 4, "plain", true, "lineplain"},
      {"caret, two lines", 1, "ab", 1, 1, "x\r\ny", false, "ax\r\nyb"},
      {"top", 2, "line", 2, 2, "word", false, "word\r\nline"},
      {"top, selection", 2, "line\r\nmore", 1, 8, "word", false, "word\r\nline\r\nmore"},
      {"top, rich text", 2, "line", 0, 0, "plain", true, "plain\r\nline"},
      {"bottom", 3, "line", 0, 0, "word", false, "line\r\nword"},
      {"bottom, selection", 3, "line", 1, 3, "word", false, "line\r\nword"},
      {"bottom, empty record", 3, "", 0, 0, "word", false, "\r\nword"},
      {"bottom, rich text", 3, "line", 2, 2, "plain", true, "line\r\nplain"},
  };
  for (const PlacementCase &c : cases) {
    SCOPED_TRACE(c.name);
    Command(static_cast<int>(modeIds[c.mode]));
    EXPECT_EQ(Caption(), c.mode ? "Auto [Auto paste]" : "Auto");
    EXPECT_EQ(PasteBtnDown(), c.mode != 0);
    SetEditor(c.record, c.selStart, c.selEnd);
    if (c.withRichText)
      ASSERT_NO_FATAL_FAILURE(Changing([&] {
        ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, c.copied + '\0'}, {rtf, "{\\rtf1 rich words}" + std::string(1, '\0')}}));
      }));
    else
      ASSERT_NO_FATAL_FAILURE(Copy(c.copied));
    EXPECT_EQ(EditorText(), c.expected);
  }
  // Off, another program's WM_PASTE inserts the plain text too.
  Command(IDM_AUTOPASTE_OFF);
  SetEditor("ab", 1, 1);
  ASSERT_NO_FATAL_FAILURE(Changing([&] {
    ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, std::string("plain") + '\0'}, {rtf, std::string("{\\rtf1 rich}") + '\0'}}));
  }));
  SendMessageA(Editor(), WM_PASTE, 0, 0);
  EXPECT_EQ(EditorText(), "aplainb");
  // "line" typed in the bottom mode, "word" copied elsewhere, then "Save": the file holds both.
  Command(IDM_AUTOPASTE_BOTTOM);
  SetEditor("", 0, 0);
  ASSERT_NO_FATAL_FAILURE(FocusNotes());
  ASSERT_NO_FATAL_FAILURE(TypeIntoNotes("line"));
  ASSERT_TRUE(typist->Focus());
  ASSERT_NO_FATAL_FAILURE(Copy("word"));
  ASSERT_EQ(EditorText(), "line\r\nword");
  Command(IDM_FILE_SAVE);
  EXPECT_EQ(ReadLib(AutoFile), RecordsFileBytes({"line\r\nword", "second"}));

  // What is never collected, in the caret mode at the end of "base".
  Command(IDM_AUTOPASTE_CARET);
  SetEditor("base", 4, 4);
  // The notes window in front: copying there adds nothing.
  ASSERT_NO_FATAL_FAILURE(FocusNotes());
  ASSERT_NO_FATAL_FAILURE(Copy("while active"));
  EXPECT_EQ(EditorText(), "base");
  ASSERT_TRUE(typist->Focus());
  // A clip the engine puts back (the copy made while the window was active, on top).
  const HWND clips = ClipsWindowOf(program->ProcessId());
  ASSERT_TRUE(WaitUntil([&] { return TopClipText() == "while active"; }, Patience)) << TopClipText();
  ASSERT_NO_FATAL_FAILURE(Changing([&] { AskOwner(clips, WM_QL_ACTIVATECLIP, 0); }));
  EXPECT_EQ(EditorText(), "base");
  // A picture.
  const std::vector<uint8_t> dib = MakeDib24(4, 4, [](int, int, uint8_t *bgr) { bgr[0] = bgr[1] = bgr[2] = 90; });
  ASSERT_NO_FATAL_FAILURE(Changing([&] {
    ASSERT_TRUE(SetClipboardFormats({{CF_DIB, Bytes(dib.begin(), dib.end())}}));
  }));
  EXPECT_EQ(EditorText(), "base");
  // A copy another program marks as private (a password): not kept, so not collected either.
  ASSERT_NO_FATAL_FAILURE(Changing([&] {
    ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, std::string("password") + '\0'},
                                     {RegisterFormat("ExcludeClipboardContentFromMonitorProcessing"), std::string(1, '\0')}}));
  }));
  EXPECT_EQ(EditorText(), "base");
  // The window's own Copy (the whole record with no selection).
  ASSERT_NO_FATAL_FAILURE(Changing([&] { Command(IDC_COPYBTN); }));
  EXPECT_EQ(GetClipboardText().value_or(""), "base");
  EXPECT_EQ(EditorText(), "base");
  // In plain-text mode the engine rewrites a rich copy as plain text: collected once. Switching
  // the mode on and off puts the top clip back each time.
  ASSERT_NO_FATAL_FAILURE(Changing([&] { Command(IDM_CLIPBOARD_PLAINTEXT); }));
  EXPECT_EQ(EditorText(), "base");
  ASSERT_NO_FATAL_FAILURE(Changing(
      [&] {
        ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, std::string("once") + '\0'}, {rtf, std::string("{\\rtf1 once}") + '\0'}}));
      },
      2));
  EXPECT_EQ(EditorText(), "baseonce");
  ASSERT_NO_FATAL_FAILURE(Changing([&] { Command(IDM_CLIPBOARD_PLAINTEXT); }));
  EXPECT_EQ(EditorText(), "baseonce");
  // Another program's copy is still collected after all of them.
  ASSERT_NO_FATAL_FAILURE(Copy("!"));
  EXPECT_EQ(EditorText(), "baseonce!");

  // Switched off by browsing and by opening a file.
  Command(IDC_BROWSERIGHTBTN);
  EXPECT_EQ(Caption(), "Auto");
  EXPECT_FALSE(PasteBtnDown());
  ASSERT_NO_FATAL_FAILURE(Copy("not after browsing"));
  EXPECT_EQ(EditorText(), "second\r\n");
  Command(IDM_AUTOPASTE_TOP);
  EXPECT_EQ(Caption(), "Auto [Auto paste]");
  Second("-OPEN Other list");
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "Other list"; }, Patience)) << Caption();
  EXPECT_FALSE(PasteBtnDown());
  ASSERT_TRUE(typist->Focus());
  ASSERT_NO_FATAL_FAILURE(Copy("not after opening"));
  EXPECT_EQ(EditorText(), "");
}

TEST_F(AutoPasteTest, BoundsAndTheReadOnlyFileThatAPastedCtrlZMakes) {
  ASSERT_NO_FATAL_FAILURE(StartOn({"start"}));
  Command(IDM_AUTOPASTE_BOTTOM);
  // 200,000 characters arrive whole. In long lines: the rich edit under Wine takes minutes to
  // replace a text of tens of thousands of lines, as the next case does.
  std::string big;
  for (int i = 0; big.size() < 200000; ++i) big += std::to_string(i) + ": " + std::string(990, 'w') + "\r\n";
  big.resize(200000);
  SetEditor("", 0, 0);
  ASSERT_NO_FATAL_FAILURE(Copy(big));
  EXPECT_EQ(EditorText(), "\r\n" + big);
  // A block without its terminating zero: read within its size.
  SetEditor("x", 1, 1);
  ASSERT_NO_FATAL_FAILURE(Changing([&] { ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, Bytes("abc")}})); }));
  const std::string unterminated = EditorText();
  EXPECT_TRUE(unterminated == "x\r\nabc" || unterminated == "x\r\nab") << unterminated;
  // A NUL ends the text.
  SetEditor("x", 1, 1);
  ASSERT_NO_FATAL_FAILURE(Changing([&] { ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, Bytes("ab\0cd\0", 6)}})); }));
  EXPECT_EQ(EditorText(), "x\r\nab");
  // A Ctrl+Z (0x1A) goes in unchanged and is written unchanged; the file then reads as damaged
  // at that point and opens read-only.
  SetEditor("x", 1, 1);
  ASSERT_NO_FATAL_FAILURE(Copy("a\x1A" "b"));
  EXPECT_EQ(EditorText(), "x\r\na\x1A" "b");
  Command(IDM_FILE_SAVE);
  EXPECT_EQ(ReadLib(AutoFile), RecordsFileBytes({"x\r\na\x1A" "b"}));
  Second("-OPEN " + std::string(AutoFile));
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "Auto [Read only]"; }, Patience)) << Caption();
  // Read-only: both paste buttons disabled, nothing collected even with a mode forced on.
  EXPECT_FALSE(Enabled(IDC_PASTEBTN));
  EXPECT_FALSE(Enabled(IDC_PASTELOCKBTN));
  RequestScreenshot("notes-read-only-file", 800);
  const std::string shown = EditorText();
  Command(IDM_AUTOPASTE_CARET);
  ASSERT_TRUE(typist->Focus());
  ASSERT_NO_FATAL_FAILURE(Copy("never"));
  EXPECT_EQ(EditorText(), shown);
  // Another program's WM_PASTE changes nothing either.
  SendMessageA(Editor(), WM_PASTE, 0, 0);
  EXPECT_EQ(EditorText(), shown);
}

TEST_F(AutoPasteTest, PasteModeMenuWithRealClicksAndTheChainAroundTheWindow) {
  // A second viewer before the program: the one behind it in the chain leaves first.
  auto last = std::make_unique<ChainViewer>();
  ASSERT_NO_FATAL_FAILURE(StartOn({"line"}));
  SetEditor("line", 4, 4);
  after = std::make_unique<ChainViewer>();
  // The paste mode button, clicked; "Auto - at the bottom" clicked in its menu (the window in
  // front first: a click that activates it may not reach the button under Wine).
  ASSERT_NO_FATAL_FAILURE(FocusNotes());
  const RECT button = RemoteButtonRect(ToolBar(), IDC_PASTELOCKBTN);
  ASSERT_NO_FATAL_FAILURE(ClickButton(IDC_PASTELOCKBTN));
  ASSERT_TRUE(WaitUntil([&] { return OpenMenuWindow() != nullptr; }, Patience));
  RECT menu{};
  GetWindowRect(OpenMenuWindow(), &menu);
  EXPECT_GE(menu.top, button.bottom - 2) << "the menu opens below the button";
  EXPECT_LE(std::abs(menu.left - button.left), 4);
  const int itemHeight = (menu.bottom - menu.top) / 4;
  ASSERT_TRUE(Click(MouseButton::Left, POINT{menu.left + 20, menu.top + itemHeight * 3 + itemHeight / 2}));
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "Auto [Auto paste]"; }, Patience)) << Caption();
  EXPECT_TRUE(PasteBtnDown());
  RequestScreenshot("notes-auto-paste-on", 600);
  // The viewer joined after the program and the two before it are all told, in chain order.
  ASSERT_TRUE(typist->Focus());
  ASSERT_NO_FATAL_FAILURE(Copy("word"));
  EXPECT_EQ(EditorText(), "line\r\nword");
  EXPECT_GE(after->Draws(), 1);
  EXPECT_GE(last->Draws(), 1);
  // The last viewer leaves: the removal is passed down to the viewer in front of it.
  const HWND lastWindow = last->Window(), lastNext = last->Next();
  ASSERT_EQ(before->Next(), lastWindow);
  last->Leave();
  EXPECT_EQ(before->Next(), lastNext);
  ASSERT_NO_FATAL_FAILURE(Copy("more"));
  EXPECT_EQ(EditorText(), "line\r\nword\r\nmore");
  // Clicking "Paste" switches automatic pasting off.
  ASSERT_NO_FATAL_FAILURE(FocusNotes());
  ASSERT_NO_FATAL_FAILURE(ClickButton(IDC_PASTEBTN));
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "Auto"; }, Patience)) << Caption();
  EXPECT_FALSE(PasteBtnDown());
  // "Edit" → "Auto paste" → "On top" with the keyboard (the separator after "Off" is skipped).
  TapKey(VK_MENU);
  TapKey(VK_RIGHT);
  TapKey(VK_DOWN);
  ASSERT_TRUE(WaitUntil([&] { return MenuIsOpen(); }, Patience));
  TapKey(VK_DOWN);
  TapKey(VK_RIGHT);
  TapKey(VK_DOWN);
  TapKey(VK_DOWN);
  TapKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "Auto [Auto paste]"; }, Patience)) << Caption();
  EXPECT_TRUE(PasteBtnDown());
  ASSERT_TRUE(typist->Focus());
  ASSERT_NO_FATAL_FAILURE(Copy("top"));
  EXPECT_EQ(EditorText(), "top\r\nline\r\nword\r\nmore");
  // After the program ends the viewers around it are still told.
  ASSERT_NO_FATAL_FAILURE(StopPumping());
  const int afterDraws = after->Draws();
  ASSERT_NO_FATAL_FAILURE(Copy("after exit"));
  EXPECT_GT(after->Draws(), afterDraws);
  EXPECT_EQ(after->Next(), before->Window());
  EXPECT_EQ(ReadLib(AutoFile), RecordsFileBytes({"top\r\nline\r\nword\r\nmore"}));
}

TEST_F(NotesProgramTest, OpenAndLoadClipNamesAreTakenFromTheCallersFolder) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string elsewhere = program->Dir() + "\\elsewhere";
  ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((elsewhere + "\\sub").c_str(), nullptr));
  struct NameCase {
    const char *args;
    std::string workDir;
    std::string created;  // where the file must be, full path
    const char *caption;
  };
  const std::vector<NameCase> cases = {
      {"-OPEN sub\\My  list.QuillClipsLib", elsewhere, elsewhere + "\\sub\\My list.QuillClipsLib", "My list"},
      {"-OPEN ..\\Up.QuillClipsLib", elsewhere + "\\sub", elsewhere + "\\Up.QuillClipsLib", "Up"},
      {"-OPEN .\\Dot", elsewhere, elsewhere + "\\Dot", "Dot"},
      {"-OPEN Bare name", elsewhere, LibPath("Bare name"), "Bare name"},
  };
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = program->RunSecondInstance(c.args, Patience, c.workDir);
    ASSERT_TRUE(r.finished);
    ASSERT_TRUE(WaitUntil([&] { return Caption() == c.caption; }, Patience)) << Caption();
    EXPECT_NE(GetFileAttributesA(c.created.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetPropString(QLNotesSubkey, "NotesFilePath", ""), c.created);
  }
  // Nothing was made in the program's folder.
  EXPECT_EQ(GetFileAttributesA((program->Dir() + "\\sub").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((program->Dir() + "\\Up.QuillClipsLib").c_str()), INVALID_FILE_ATTRIBUTES);
  // "-LOADCLIP" takes its name from the caller's folder too, a bare one included: the error names
  // the file it looked for.
  // One failure at a time: a load that fails while the last one's box is still open shows none.
  auto answered = [&](std::size_t count) {
    return boxes->WaitForCount(count) &&
           WaitUntil([] { return FindWindowA("#32770", "Quillory Vorn") == nullptr; }, Patience);
  };
  Second("-LOADCLIP sub\\gone.clip");
  ASSERT_TRUE(answered(1));
  ASSERT_TRUE(program->RunSecondInstance("-LOADCLIP sub\\gone.clip", Patience, elsewhere).finished);
  ASSERT_TRUE(answered(2));
  ASSERT_TRUE(program->RunSecondInstance("-LOADCLIP bare.clip", Patience, elsewhere).finished);
  ASSERT_TRUE(answered(3));
  EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{
                                "Can load clip from file:\n\r" + program->Dir() + "\\sub\\gone.clip",
                                "Can load clip from file:\n\r" + elsewhere + "\\sub\\gone.clip",
                                "Can load clip from file:\n\r" + elsewhere + "\\bare.clip"}));
  // An empty name only brings the window forward.
  ShowWindow(Notes(), SW_HIDE);
  Second("-OPEN");
  ASSERT_TRUE(WaitUntil([&] { return NotesVisible(); }, Patience));
  EXPECT_EQ(Caption(), "Bare name");
  // At a first start a name with a folder is taken from the starting folder as well.
  Stop();
  ASSERT_TRUE(program->Start("-OPEN sub\\First.QuillClipsLib", Patience, elsewhere));
  ASSERT_TRUE(WaitUntil([&] { return NotesVisible() && Caption() == "First"; }, Patience)) << Caption();
  EXPECT_NE(GetFileAttributesA((elsewhere + "\\sub\\First.QuillClipsLib").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(NotesProgramTest, FileDialogsAndTheOpenSubmenuDrivenFromAnotherProcess) {
  WriteLib(AutoFile, RecordsFileBytes({"kept"}));
  // A recent file far outside ClipsLib: listed with its folder, shortened in the middle.
  const std::string outside = program->Dir() + "\\A folder with a long name\\and another long one\\deeper still";
  ASSERT_EQ(SHCreateDirectoryExA(nullptr, outside.c_str(), nullptr), ERROR_SUCCESS);
  ASSERT_NO_FATAL_FAILURE(Start("-OPEN " + outside + "\\Outside list.QuillClipsLib"));
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "Outside list"; }, Patience)) << Caption();
  Second("-OPEN " + std::string(AutoFile));
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "Auto"; }, Patience)) << Caption();
  // "Save as...": the copy becomes the open file.
  {
    FileDialogDriver dialog(program->ProcessId(), "Quillory - save records as...", LibPath("Saved copy.QuillClipsLib"),
                            IDYES, Patience, "notes-save-as-dialog");
    PostMessageA(Notes(), WM_COMMAND, IDM_FILE_SAVEAS, 0);
    ASSERT_TRUE(dialog.WaitDone(Patience));
  }
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "Saved copy"; }, Patience)) << Caption();
  EXPECT_EQ(ReadLib("Saved copy.QuillClipsLib"), RecordsFileBytes({"kept"}));
  EXPECT_EQ(GetPropString(QLNotesSubkey, "NotesFilePath", ""), LibPath("Saved copy.QuillClipsLib"));
  // "File" → "Open" with the keyboard: the hot files, the recent files, "Other (new, custom)" last.
  ASSERT_NO_FATAL_FAILURE(FocusNotes());
  TapKey(VK_MENU);
  TapKey(VK_DOWN);
  ASSERT_TRUE(WaitUntil([&] { return MenuIsOpen(); }, Patience));
  TapKey(VK_RIGHT);
  TapKey(VK_UP);
  RequestScreenshot("notes-open-submenu", 800);
  // A name typed without extension in the open dialog: created with the extension, after asking.
  {
    FileDialogDriver dialog(program->ProcessId(), "Quillory - select records file to open or create", "Typed name",
                            IDYES, Patience, "notes-open-dialog");
    TapKey(VK_RETURN);
    ASSERT_TRUE(dialog.WaitDone(Patience));
    EXPECT_EQ(dialog.Prompts().size(), 1u) << "the create question";
  }
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "Typed name"; }, Patience)) << Caption();
  EXPECT_EQ(ReadLib("Typed name.QuillClipsLib"), "");
  EXPECT_EQ(GetPropString(QLNotesSubkey, "RecentNotesFiles", ""),
            LibPath("Typed name.QuillClipsLib") + ";" + LibPath("Saved copy.QuillClipsLib") + ";" +
                LibPath(AutoFile) + ";" + outside + "\\Outside list.QuillClipsLib");
  // The trash file named in the open dialog: the warning, left open for its picture.
  boxes->SetAnswer(0);
  {
    FileDialogDriver dialog(program->ProcessId(), "Quillory - select records file to open or create", "trash",
                            IDYES, Patience);
    ASSERT_NO_FATAL_FAILURE(FocusNotes());
    TapKey(VK_MENU);
    TapKey(VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return MenuIsOpen(); }, Patience));
    TapKey(VK_RIGHT);
    TapKey(VK_UP);
    TapKey(VK_RETURN);
    ASSERT_TRUE(dialog.WaitDone(Patience));
  }
  ASSERT_TRUE(boxes->WaitForCount(1));
  EXPECT_EQ(boxes->Texts(), std::vector<std::string>{
      "This is the file where trashed records are storing.\nPlease, use special commands to restore or dispose "
      "records from trash basket. Do not open it as usual records.\nRead help for more info."});
  RequestScreenshot("notes-trash-warning", 600);
  boxes->SetAnswer(IDOK);
  ASSERT_TRUE(WaitUntil([&] { return boxes->OpenBox() == nullptr; }, Patience));
  EXPECT_EQ(Caption(), "Typed name");
}

TEST_F(AutoPasteTest, NewFromClipboardInTheRecordsMenuMakesARecordOfTheClip) {
  ASSERT_NO_FATAL_FAILURE(StartOn({"one", "two"}));
  Command(IDC_BROWSERIGHTBTN);
  ASSERT_EQ(PageText(), "Page 2 of 2");
  const HWND clips = ClipsWindowOf(program->ProcessId());
  ASSERT_NO_FATAL_FAILURE(Copy("older clip"));
  ASSERT_TRUE(WaitUntil([&] { return AskOwner(clips, WM_QL_GETCLIPSCOUNT) == 1; }, Patience));
  ASSERT_NO_FATAL_FAILURE(Copy("newer clip"));
  ASSERT_TRUE(WaitUntil([&] { return AskOwner(clips, WM_QL_GETCLIPSCOUNT) == 2; }, Patience));
  auto chooseSecondClip = [&] {
    ASSERT_NO_FATAL_FAILURE(FocusNotes());
    TapKey(VK_MENU);
    TapKey(VK_RIGHT);
    TapKey(VK_RIGHT);
    TapKey(VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return MenuIsOpen(); }, Patience));
    TapKey(VK_DOWN);
    TapKey(VK_RIGHT);
    TapKey(VK_DOWN);
  };
  // While another program holds the clipboard open the clip cannot get there: no record is made
  // of whatever the clipboard holds.
  ASSERT_TRUE(OpenClipboardRetry());
  ASSERT_NO_FATAL_FAILURE(chooseSecondClip());
  TapKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !MenuIsOpen(); }, Patience));
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(Notes(), WM_NULL, 0, 0, SMTO_NORMAL, Patience, &ignored);
  CloseClipboard();
  EXPECT_EQ(PageText(), "Page 2 of 2");
  EXPECT_EQ(EditorText(), "two\r\n");
  // The engine puts the chosen clip on top once the clipboard is free again.
  ASSERT_TRUE(WaitUntil([&] { return TopClipText() == "older clip"; }, Patience)) << TopClipText();
  // "Records" → "New from clipboard" → the second clip, with the keyboard.
  ASSERT_NO_FATAL_FAILURE(FocusNotes());
  TapKey(VK_MENU);
  TapKey(VK_RIGHT);
  TapKey(VK_RIGHT);
  TapKey(VK_DOWN);
  ASSERT_TRUE(WaitUntil([&] { return MenuIsOpen(); }, Patience));
  TapKey(VK_DOWN);
  TapKey(VK_RIGHT);
  TapKey(VK_DOWN);
  RequestScreenshot("notes-new-from-clipboard-menu", 800);
  ASSERT_NO_FATAL_FAILURE(Changing([&] { TapKey(VK_RETURN); }));
  ASSERT_TRUE(WaitUntil([&] { return PageText() == "Page 2 of 3"; }, Patience)) << PageText();
  EXPECT_EQ(EditorText(), "newer clip");
  EXPECT_EQ(GetClipboardText().value_or(""), "newer clip");
  EXPECT_EQ(TopClipText(), "newer clip");
  Command(IDM_FILE_SAVE);
  EXPECT_EQ(ReadLib(AutoFile), RecordsFileBytes({"one", "newer clip", "two"}));
}

TEST_F(AutoPasteTest, AViewerThatStopsAnsweringBehindTheWindowHoldsNothingUp) {
  ASSERT_NO_FATAL_FAILURE(StartOn({"start"}));
  SetEditor("start", 5, 5);
  Command(IDM_AUTOPASTE_BOTTOM);
  const HWND editor = Editor(), notes = Notes();
  auto text = [&] {
    char buffer[256] = "";
    SendMessageA(editor, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return std::string(buffer);
  };
  // The viewer behind the window lives on this thread, which now stops taking messages while
  // another thread copies twice and asks the program something in between.
  bool collected = false, answered = false;
  std::thread other([&] {
    if (!SetClipboardText("one")) return;
    const DWORD start = GetTickCount();
    while (text() != "start\r\none" && GetTickCount() - start < Patience) Sleep(20);
    DWORD_PTR result = 0;
    answered = SendMessageTimeoutA(notes, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
    if (!SetClipboardText("two")) return;
    while (text() != "start\r\none\r\ntwo" && GetTickCount() - start < Patience) Sleep(20);
    collected = text() == "start\r\none\r\ntwo";
  });
  other.join();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(collected) << text();
  // Taking messages again, the viewer is still in the chain.
  ASSERT_NO_FATAL_FAILURE(Copy("three"));
  EXPECT_EQ(EditorText(), "start\r\none\r\ntwo\r\nthree");
}
