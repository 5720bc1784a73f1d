// The "Riverurov" board: the collected text in the memo, written back 250 ms after the last key,
// the memo's copy, cut, paste, delete and menu, typed as a user types (SendInput), with a viewer
// that counts the notifications of a changed collected text.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "common/registry.h"
#include "folder/QF_Board.h"
#include "folder/QF_Root.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Screenshots.h"
#include "tests/support/Typist.h"
#include "tests/unit/folder/BoardFixture.h"

namespace foldertest {
namespace {

using testsupport::Chord;
using testsupport::TapKey;
using testsupport::WaitUntil;

constexpr DWORD Capacity = 131071;
constexpr char StartText[] =
    "Data source not found.\r\nStart Quillory.\r\n\r\nRead help for more info or\r\ndouble click here to start "
    "Quillory now...\r\n";

std::string Collected() {
  std::vector<char> buffer(Capacity + 1);
  const DWORD n = GetCollectedText(buffer.data(), Capacity + 1);
  return std::string(buffer.data(), n);
}

void SetCollected(const std::string &text) {
  ClearTextBuf(FALSE);
  CollectThis(text.c_str(), FALSE);
}

// A viewer that notes when each 1328 came and what the collected text was then.
class TextWatcher {
 public:
  TextWatcher() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QLTextWatcher";
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, "QLTextWatcher", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    id_ = AddViewer(hwnd_);
  }
  ~TextWatcher() {
    ReleaseViewer(id_);
    DestroyWindow(hwnd_);
  }
  bool Registered() const { return id_ != 0; }
  int Count() const { return static_cast<int>(ticks.size()); }
  bool WaitForCount(int n, DWORD timeoutMs = 5000) const {
    return WaitUntil([&] { return Count() >= n; }, timeoutMs);
  }
  std::vector<DWORD> ticks;
  std::vector<std::string> texts;
  std::vector<bool> fromOtherThread;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_QL_COLLECTEDTEXTCHANGED) {
      auto *self = reinterpret_cast<TextWatcher *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
      if (self) {
        self->ticks.push_back(GetTickCount());
        self->texts.push_back(Collected());
        self->fromOtherThread.push_back((InSendMessageEx(nullptr) & ISMEX_SEND) != 0);
      }
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  HWND hwnd_ = nullptr;
  DWORD id_ = 0;
};

class TextBoardTest : public BoardTest {
 protected:
  void TearDown() override {
    ClearTextBuf(FALSE);
    BoardTest::TearDown();
  }
  // The browser in front and the memo focused, so that SendInput types into it.
  void FocusMemo(TQuillBoard *b) {
    SetForegroundWindow(GetAncestor(b->TheText(), GA_ROOT));
    SetFocus(b->TheText());
    ASSERT_TRUE(WaitUntil([&] { return GetFocus() == b->TheText(); }, 3000));
  }
  void CaretToEnd(TQuillBoard *b) {
    const LRESULT n = GetWindowTextLengthA(b->TheText());
    SendMessageA(b->TheText(), EM_SETSEL, n, n);
  }
  // Taps a key and waits until the memo has handled it.
  void Type(TQuillBoard *b, WORD vk, const std::string &expected) {
    ASSERT_TRUE(TapKey(vk));
    ASSERT_TRUE(WaitUntil([&] { return WindowText(b->TheText()) == expected; }, 3000))
        << "memo: " << WindowText(b->TheText()).substr(0, 80);
  }
  void Button(TQuillBoard *b, UINT id) {
    SendMessageA(b->Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(b->ToolBarMain()));
  }
  void WaitWrittenBack(TQuillBoard *b) {
    ASSERT_TRUE(WaitUntil([&] { return !b->WriteBackPending(); }, 3000));
    Pump();
  }
};

TEST_F(TextBoardTest, TypingIsWrittenBackOnceAfterTheLastKeyAndKeepsCollectedText) {
  StartOwner(TextClips(1));
  SetCollected("first line\r\n");
  TextWatcher watcher;
  ASSERT_TRUE(watcher.Registered());
  OpenBoard(1);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  EXPECT_EQ("first line\r\n", WindowText(b->TheText()));
  EXPECT_TRUE(b->MemoHoldsCollectedText());
  EXPECT_FALSE(b->MemoIsGrey());
  EXPECT_FALSE(GetWindowLongA(b->TheText(), GWL_STYLE) & ES_READONLY);
  EXPECT_EQ("Collected text length: 12", StatusPart(1));

  // Ten characters 100 ms apart: one write-back, 250 ms after the last.
  FocusMemo(b);
  CaretToEnd(b);
  std::string expected = "first line\r\n";
  DWORD lastKey = 0;
  for (int i = 0; i < 10; ++i) {
    expected += static_cast<char>('a' + i);
    Type(b, static_cast<WORD>('A' + i), expected);
    lastKey = GetTickCount();
    WaitUntil([] { return false; }, 100);
  }
  EXPECT_EQ(0, watcher.Count()) << "written back while typing";
  ASSERT_TRUE(watcher.WaitForCount(1));
  // 250 ms after the key was handled; the key is seen here a poll later, and timers are coarse.
  EXPECT_GE(watcher.ticks[0] - lastKey, 200u);
  EXPECT_EQ(expected, watcher.texts[0]);
  EXPECT_EQ(expected, Collected());
  EXPECT_FALSE(watcher.WaitForCount(2, 600)) << "more than one write-back";
  // Not reloaded over itself: the edit control still knows it was typed in.
  EXPECT_TRUE(SendMessageA(b->TheText(), EM_GETMODIFY, 0, 0));
  EXPECT_EQ(0u, b->IgnoreBufChanged());
  EXPECT_EQ("Collected text length: " + std::to_string(expected.size()), StatusPart(1));
  RequestShot("text-board-active");

  // A text collected elsewhere appears.
  CollectThis("from elsewhere\r\n", TRUE);
  expected += "from elsewhere\r\n";
  EXPECT_EQ(expected, WindowText(b->TheText()));
  EXPECT_EQ("Collected text length: " + std::to_string(expected.size()), StatusPart(1));

  // Typing, and a text collected before the write-back: both kept, in order, the caret kept.
  SendMessageA(b->TheText(), EM_SETSEL, 5, 5);
  expected.insert(5, "x");
  Type(b, 'X', expected);
  const int before = watcher.Count();
  CollectThis("meanwhile\r\n", TRUE);
  expected += "meanwhile\r\n";
  EXPECT_EQ(expected, WindowText(b->TheText()));
  DWORD start = 0, end = 0;
  SendMessageA(b->TheText(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(6u, start);
  EXPECT_EQ(6u, end);
  EXPECT_TRUE(b->WriteBackPending());
  ASSERT_TRUE(watcher.WaitForCount(before + 2));
  WaitWrittenBack(b);
  EXPECT_EQ(expected, Collected());
  EXPECT_EQ(expected, WindowText(b->TheText()));

  // Collected between the memo's base and its write-back, its notification not yet handled: the
  // write-back still puts it after the memo's text.
  CaretToEnd(b);
  expected += "q";
  Type(b, 'Q', expected);
  CollectThis("unannounced\r\n", FALSE);
  WaitWrittenBack(b);
  expected += "unannounced\r\n";
  EXPECT_EQ(expected, Collected());
  EXPECT_EQ(expected, WindowText(b->TheText()));

  // Closed within 250 ms of a key: the edit is written all the same, once.
  CaretToEnd(b);
  expected += "z";
  Type(b, 'Z', expected);
  const int beforeClose = watcher.Count();
  host_->CloseView();
  EXPECT_EQ(expected, Collected());
  EXPECT_EQ(beforeClose + 1, watcher.Count());
  EXPECT_FALSE(watcher.WaitForCount(beforeClose + 2, 500));
}

TEST_F(TextBoardTest, MemoThatNeverTookTheTextChangesNothing) {
  SetCollected("kept safe\r\n");
  TextWatcher watcher;
  OpenBoard(1);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  // The placeholder, on its lines, grey.
  EXPECT_EQ(StartText, WindowText(b->TheText()));
  EXPECT_EQ(5, SendMessageA(b->TheText(), EM_GETLINECOUNT, 0, 0) - 1);
  EXPECT_TRUE(b->MemoIsGrey());
  EXPECT_FALSE(b->MemoHoldsCollectedText());
  RequestShot("text-board-inactive");
  FocusMemo(b);
  ASSERT_TRUE(TapKey('A'));
  ASSERT_TRUE(TapKey(VK_DELETE));
  ASSERT_TRUE(TapKey(VK_BACK));
  ASSERT_TRUE(testsupport::SetClipboardText("pasted"));
  ASSERT_TRUE(Chord({VK_CONTROL, 'V'}));
  testsupport::MessageBoxWatcher boxes(GetCurrentProcessId(), IDYES, 0, "Confirm please");
  Button(b, TQuillBoard::BtnDelete);
  b->TextDelete();
  b->TextPaste();
  b->TextCut();
  Pump();
  WaitUntil([] { return false; }, 400);
  EXPECT_EQ(StartText, WindowText(b->TheText()));
  EXPECT_EQ(0u, boxes.Count());
  EXPECT_EQ(0, watcher.Count());
  EXPECT_FALSE(b->WriteBackPending());
  EXPECT_EQ("kept safe\r\n", Collected());

  // The owner comes: the memo takes the text in; the owner goes: the text stays, grey, and is
  // still written back.
  StartOwner(TextClips(1));
  ASSERT_TRUE(WaitUntil([&] { return b->MemoHoldsCollectedText(); }, 3000));
  EXPECT_EQ("kept safe\r\n", WindowText(b->TheText()));
  EXPECT_FALSE(b->MemoIsGrey());
  owner_->Deactivate();
  ASSERT_TRUE(WaitUntil([&] { return !b->Active(); }, 3000));
  EXPECT_TRUE(b->MemoIsGrey());
  EXPECT_EQ("kept safe\r\n", WindowText(b->TheText()));
  FocusMemo(b);
  CaretToEnd(b);
  const int before = watcher.Count();
  Type(b, 'B', "kept safe\r\nb");
  WaitWrittenBack(b);
  EXPECT_EQ("kept safe\r\nb", Collected());
  EXPECT_EQ(before + 1, watcher.Count());
}

TEST_F(TextBoardTest, StartingQuilloryWritesTheEditsFirstAndNeverItsText) {
  RegWriteString(QLRootHKey, QLEngineKey, "MainBinDir", true, "C:\\no such folder");
  StartOwner(TextClips(1));
  SetCollected("taken\r\n");
  OpenBoard(1);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  owner_->Deactivate();
  ASSERT_TRUE(WaitUntil([&] { return !b->Active(); }, 3000));
  FocusMemo(b);
  CaretToEnd(b);
  Type(b, 'E', "taken\r\ne");
  ASSERT_TRUE(b->WriteBackPending());
  // Run shows "Starting Quillory..." in the memo; the edits went before it, and the start failing
  // puts the memo back as it was.
  host_->ChooseMenuCommand(CmdRun);
  EXPECT_EQ("taken\r\ne", Collected());
  EXPECT_FALSE(b->WriteBackPending());
  EXPECT_EQ("taken\r\ne", WindowText(b->TheText()));
  EXPECT_TRUE(b->MemoHoldsCollectedText());
  CaretToEnd(b);
  Type(b, 'F', "taken\r\nef");
  WaitWrittenBack(b);
  EXPECT_EQ("taken\r\nef", Collected());
}

TEST_F(TextBoardTest, LongTextTakesAKeyAndBytesOfEveryValueGoBackUnchanged) {
  StartOwner(TextClips(1));
  std::string longText(100000, 'L');
  for (size_t i = 0; i < longText.size(); i += 80) longText[i] = '\n';
  SetCollected(longText);
  OpenBoard(1);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  ASSERT_EQ(longText.size(), WindowText(b->TheText()).size());
  FocusMemo(b);
  CaretToEnd(b);
  Type(b, 'K', longText + "k");
  WaitWrittenBack(b);
  EXPECT_EQ(longText + "k", Collected());

  host_->CloseView();
  std::string every;
  for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
  SetCollected(every);
  OpenBoard(1);
  b = Form();
  ASSERT_EQ(every, WindowText(b->TheText()));
  FocusMemo(b);
  ASSERT_TRUE(TapKey(VK_END));  // a navigation key writes back too
  ASSERT_TRUE(WaitUntil([&] { return b->WriteBackPending(); }, 3000));
  WaitWrittenBack(b);
  EXPECT_TRUE(every == Collected());
}

TEST_F(TextBoardTest, CopyCutPasteAndTheirKeys) {
  StartOwner(TextClips(1));
  SetCollected("alpha beta gamma\r\n");
  OpenBoard(1);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  FocusMemo(b);
  // Nothing selected: the whole text as CF_TEXT, the clipboard emptied first.
  ASSERT_TRUE(testsupport::SetClipboardFormats({{CF_UNICODETEXT, std::string("x\0\0\0", 4)},
                                                {RegisterClipboardFormatA("Other"), "o"}}));
  SendMessageA(b->TheText(), EM_SETSEL, 3, 3);
  ASSERT_TRUE(Chord({VK_CONTROL, 'C'}));
  ASSERT_TRUE(WaitUntil([] { return testsupport::GetClipboardText() == std::string("alpha beta gamma\r\n"); }, 3000));
  EXPECT_FALSE(testsupport::GetClipboardFormat(RegisterClipboardFormatA("Other")).has_value());
  // The copy asked the owner not to collect it again (our own CollectThis is the owner's here).
  CollectThis("skipped\r\n", TRUE);
  EXPECT_EQ("alpha beta gamma\r\n", Collected());
  EXPECT_EQ("alpha beta gamma\r\n", WindowText(b->TheText())) << "the key changed the memo";

  // A selection: just that; Ctrl+Insert the same.
  SendMessageA(b->TheText(), EM_SETSEL, 6, 10);
  ASSERT_TRUE(Chord({VK_CONTROL, VK_INSERT}));
  ASSERT_TRUE(WaitUntil([] { return testsupport::GetClipboardText() == std::string("beta"); }, 3000));
  CollectThis("skipped\r\n", TRUE);
  EXPECT_EQ("alpha beta gamma\r\n", Collected());

  // Ctrl+Shift+C is no copy: nothing on the clipboard, no skip asked.
  WaitWrittenBack(b);
  ASSERT_TRUE(testsupport::SetClipboardText("untouched"));
  SendMessageA(b->TheText(), EM_SETSEL, 0, 5);
  ASSERT_TRUE(Chord({VK_CONTROL, VK_SHIFT, 'C'}));
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ("untouched", testsupport::GetClipboardText().value_or(""));
  CollectThis("collected\r\n", TRUE);
  EXPECT_EQ("alpha beta gamma\r\ncollected\r\n", Collected());
  EXPECT_EQ("alpha beta gamma\r\ncollected\r\n", WindowText(b->TheText()));

  // Ctrl+X and Shift+Delete are the board's cut: copied with the skip, removed, written back.
  SendMessageA(b->TheText(), EM_SETSEL, 0, 6);
  ASSERT_TRUE(Chord({VK_CONTROL, 'X'}));
  ASSERT_TRUE(WaitUntil([] { return testsupport::GetClipboardText() == std::string("alpha "); }, 3000));
  EXPECT_EQ("beta gamma\r\ncollected\r\n", WindowText(b->TheText()));
  CollectThis("alpha \r\n", TRUE);  // the main program's collecting of the cut text
  WaitWrittenBack(b);
  EXPECT_EQ("beta gamma\r\ncollected\r\n", Collected());
  SendMessageA(b->TheText(), EM_SETSEL, 0, 5);
  ASSERT_TRUE(Chord({VK_SHIFT, VK_DELETE}));
  ASSERT_TRUE(WaitUntil([] { return testsupport::GetClipboardText() == std::string("beta "); }, 3000));
  WaitWrittenBack(b);
  EXPECT_EQ("gamma\r\ncollected\r\n", Collected());

  // Ctrl+V pastes and writes back; the tool bar's copy copies.
  ASSERT_TRUE(testsupport::SetClipboardText("PASTED "));
  SendMessageA(b->TheText(), EM_SETSEL, 0, 0);
  ASSERT_TRUE(Chord({VK_CONTROL, 'V'}));
  ASSERT_TRUE(WaitUntil([&] { return WindowText(b->TheText()) == "PASTED gamma\r\ncollected\r\n"; }, 3000));
  WaitWrittenBack(b);
  EXPECT_EQ("PASTED gamma\r\ncollected\r\n", Collected());
  SendMessageA(b->TheText(), EM_SETSEL, 0, 0);
  Button(b, TQuillBoard::BtnCopy);
  EXPECT_EQ("PASTED gamma\r\ncollected\r\n", testsupport::GetClipboardText().value_or(""));
  WaitUntil([] { return false; }, 1200);  // the skip request lapses

  // An empty memo copies nothing and asks no skip.
  host_->CloseView();
  SetCollected("");
  OpenBoard(1);
  b = Form();
  ASSERT_EQ("", WindowText(b->TheText()));
  ASSERT_TRUE(testsupport::SetClipboardText("still here"));
  b->TextCopy();
  EXPECT_EQ("still here", testsupport::GetClipboardText().value_or(""));
  CollectThis("appended\r\n", TRUE);
  EXPECT_EQ("appended\r\n", Collected());
}

TEST_F(TextBoardTest, DeleteAsksOnlyWhenNothingIsSelected) {
  StartOwner(TextClips(1));
  SetCollected("one two three\r\n");
  TextWatcher watcher;
  OpenBoard(1);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  SendMessageA(b->TheText(), EM_SETSEL, 4, 4);
  {
    // No: nothing changes. The question is looked at while it is open.
    testsupport::MessageBoxWatcher boxes(GetCurrentProcessId(), 0, 0, "Confirm please");
    std::thread shooter([&] {
      if (WaitUntil([&] { return boxes.OpenBox() != nullptr; }, 10000))
        testsupport::RequestScreenshot("folder-text-delete-question", 300);
      boxes.SetAnswer(IDNO);
    });
    Button(b, TQuillBoard::BtnDelete);
    shooter.join();
    ASSERT_EQ(1u, boxes.Count());
    const testsupport::SeenMessageBox seen = boxes.Seen()[0];
    EXPECT_EQ("Nothing was selected.\n\rDelete all collected text?", seen.text);
    EXPECT_TRUE(seen.question);
    EXPECT_EQ((std::vector<int>{IDYES, IDNO}), seen.buttons);
  }
  EXPECT_EQ("one two three\r\n", WindowText(b->TheText()));
  EXPECT_FALSE(b->WriteBackPending());
  // A selection goes without a question.
  {
    testsupport::MessageBoxWatcher boxes(GetCurrentProcessId(), IDYES, 0, "Confirm please");
    SendMessageA(b->TheText(), EM_SETSEL, 0, 4);
    Button(b, TQuillBoard::BtnDelete);
    EXPECT_EQ("two three\r\n", WindowText(b->TheText()));
    WaitWrittenBack(b);
    EXPECT_EQ("two three\r\n", Collected());
    // Yes: all of it.
    SendMessageA(b->TheText(), EM_SETSEL, 2, 2);
    Button(b, TQuillBoard::BtnDelete);
    EXPECT_EQ(1u, boxes.Count());
    EXPECT_EQ("", WindowText(b->TheText()));
    WaitWrittenBack(b);
    EXPECT_EQ("", Collected());
    // Empty: nothing asked, nothing written.
    const int written = watcher.Count();
    Button(b, TQuillBoard::BtnDelete);
    Pump();
    EXPECT_EQ(1u, boxes.Count());
    EXPECT_FALSE(b->WriteBackPending());
    EXPECT_EQ(written, watcher.Count());
  }
}

TEST_F(TextBoardTest, MenuTheTextReplacesTheEditControlsMenu) {
  StartOwner(TextClips(1));
  SetCollected("menu text\r\n");
  OpenBoard(1);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  HMENU menu = b->MenuTheText();
  ASSERT_NE(nullptr, menu);
  ASSERT_EQ(5, GetMenuItemCount(menu));
  EXPECT_EQ("Cut", ItemText(menu, 0));
  EXPECT_EQ("Copy\tCtrl+C", ItemText(menu, 1));
  EXPECT_EQ("Paste\tCtrl+V", ItemText(menu, 2));
  EXPECT_TRUE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ("Select all", ItemText(menu, 4));
  // A right click opens it; its last item chosen from the keyboard selects the whole text.
  FocusMemo(b);
  SendMessageA(b->TheText(), EM_SETSEL, 0, 0);
  RECT r;
  GetWindowRect(b->TheText(), &r);
  std::atomic<bool> shown{false};
  std::thread chooser([&] {
    HWND popup = nullptr;
    WaitUntil([&] {
      popup = FindWindowA("#32768", nullptr);
      return popup && IsWindowVisible(popup);
    }, 10000);
    shown = popup != nullptr;
    testsupport::RequestScreenshot("folder-text-menu", 300);
    TapKey(VK_UP);
    TapKey(VK_RETURN);
  });
  ASSERT_TRUE(testsupport::Click(testsupport::MouseButton::Right, {r.left + 60, r.top + 30}));
  ASSERT_TRUE(WaitUntil([&] {
    DWORD s = 0, e = 0;
    SendMessageA(b->TheText(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return s == 0 && e == 11;
  }, 10000));
  chooser.join();
  EXPECT_TRUE(shown);
  // The menu key opens it too; Escape leaves it.
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    const bool open = WaitUntil([&] {
      HWND popup = FindWindowA("#32768", nullptr);
      return popup && IsWindowVisible(popup);
    }, 10000);
    TapKey(VK_ESCAPE);
    closed = open;
  });
  ASSERT_TRUE(TapKey(VK_APPS));
  WaitUntil([&] { return closed.load(); }, 12000);
  closer.join();
  EXPECT_TRUE(closed);
  Pump();
  EXPECT_EQ("menu text\r\n", WindowText(b->TheText()));
  // "Paste" over the selection, written back.
  ASSERT_TRUE(testsupport::SetClipboardText("pasted from the menu"));
  std::thread paster([&] {
    WaitUntil([&] {
      HWND popup = FindWindowA("#32768", nullptr);
      return popup && IsWindowVisible(popup);
    }, 10000);
    TapKey(VK_DOWN);
    TapKey(VK_DOWN);
    TapKey(VK_DOWN);
    TapKey(VK_RETURN);
  });
  ASSERT_TRUE(testsupport::Click(testsupport::MouseButton::Right, {r.left + 60, r.top + 30}));
  const bool pasted = WaitUntil([&] { return WindowText(b->TheText()) == "pasted from the menu"; }, 10000);
  paster.join();
  ASSERT_TRUE(pasted) << WindowText(b->TheText());
  WaitWrittenBack(b);
  EXPECT_EQ("pasted from the menu", Collected());
}

TEST_F(TextBoardTest, KeyInASecondViewOnTheSameThreadThenTheFirstClosed) {
  StartOwner(TextClips(1));
  SetCollected("shared\r\n");
  TextWatcher watcher;
  OpenBoard(1);
  TQuillBoard *first = Form();
  testsupport::ShellBrowserHost *second = testsupport::ShellBrowserHost::Create(
      testsupport::ShellBrowserHost::Mode::Full, "Second browser");
  ASSERT_NE(nullptr, second);
  {
    TComPtr<IShellFolder> folder;
    ASSERT_EQ(S_OK, CreateBoardFolder(1, IID_IShellFolder, reinterpret_cast<void **>(folder.Put())));
    ASSERT_EQ(S_OK, second->Open(folder.Get()));
  }
  Pump();
  auto *other = dynamic_cast<TQuillBoard *>(
      reinterpret_cast<TWindow *>(GetWindowLongPtrA(second->ViewWindow(), GWLP_USERDATA)));
  ASSERT_NE(nullptr, other);
  EXPECT_EQ("shared\r\n", WindowText(other->TheText()));

  FocusMemo(first);
  CaretToEnd(first);
  Type(first, 'A', "shared\r\na");
  EXPECT_TRUE(first->WriteBackPending());
  FocusMemo(other);
  SendMessageA(other->TheText(), EM_SETSEL, 0, 0);
  Type(other, 'B', "bshared\r\n");
  // The second view's key took the thread's one write-back.
  EXPECT_FALSE(first->WriteBackPending());
  EXPECT_TRUE(other->WriteBackPending());
  EXPECT_TRUE(first->MemoHasUnwrittenEdits());
  WaitWrittenBack(other);
  EXPECT_EQ("bshared\r\n", Collected());
  EXPECT_EQ(1, watcher.Count());
  // The first view keeps its edits; its next key writes them: the later writer.
  EXPECT_EQ("shared\r\na", WindowText(first->TheText()));
  FocusMemo(first);
  CaretToEnd(first);
  Type(first, 'C', "shared\r\nac");
  WaitWrittenBack(first);
  EXPECT_EQ("shared\r\nac", Collected());
  EXPECT_EQ(2, watcher.Count());
  EXPECT_EQ("shared\r\nac", WindowText(other->TheText()));
  // Displaced once more, then closed: it writes its edits as it goes.
  Type(first, 'D', "shared\r\nacd");
  FocusMemo(other);
  CaretToEnd(other);
  Type(other, 'E', "shared\r\nace");
  WaitWrittenBack(other);
  EXPECT_EQ("shared\r\nace", Collected());
  EXPECT_TRUE(first->MemoHasUnwrittenEdits());
  host_->CloseView();
  EXPECT_EQ("shared\r\nacd", Collected());
  EXPECT_EQ(4, watcher.Count());
  EXPECT_EQ("shared\r\nacd", WindowText(other->TheText()));
  second->Close();
  second->Release();
}

// The bridge's state lock held by another thread, as by a program hung in the middle of a request:
// every request that needs it gives up after the bridge's bound.
class StateLockHolder {
 public:
  StateLockHolder() {
    thread_ = std::thread([this] {
      HANDLE mutex = CreateMutexA(nullptr, FALSE, "Riverurov v2 state lock");
      held_ = mutex && WaitForSingleObject(mutex, 10000) == WAIT_OBJECT_0;
      SetEvent(heldEvent_);
      WaitForSingleObject(release_, INFINITE);
      if (held_) ReleaseMutex(mutex);
      if (mutex) CloseHandle(mutex);
    });
    WaitForSingleObject(heldEvent_, INFINITE);
  }
  ~StateLockHolder() { Release(); }
  bool Held() const { return held_; }
  void Release() {
    SetEvent(release_);
    if (thread_.joinable()) thread_.join();
  }

 private:
  HANDLE heldEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> held_{false};
  std::thread thread_;
};

// A view closed while the bridge cannot take its write-back: the edits are not lost with it, they
// are written (from a thread of their own) once the bridge takes them, and the next view shows them.
TEST_F(TextBoardTest, EditsTheBridgeCannotTakeWhenTheViewClosesAreWrittenLater) {
  StartOwner(TextClips(1));
  SetCollected("before\r\n");
  TextWatcher watcher;
  ASSERT_TRUE(watcher.Registered());
  OpenBoard(1);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  FocusMemo(b);
  CaretToEnd(b);
  Type(b, 'K', "before\r\nk");
  ASSERT_TRUE(b->WriteBackPending());
  {
    StateLockHolder hung;
    ASSERT_TRUE(hung.Held());
    // The closing's write-back (and the viewer's release) each wait out the bridge's bound.
    host_->CloseView();
    EXPECT_EQ(0, watcher.Count()) << "nothing written while the lock was held";
    // This thread took no message while it waited: until it does, the bridge skips its windows as hung.
    Pump();
  }
  ASSERT_TRUE(WaitUntil([] { return Collected() == "before\r\nk"; }, 20000)) << Collected();
  ASSERT_TRUE(watcher.WaitForCount(1));
  EXPECT_EQ("before\r\nk", watcher.texts[0]);
  EXPECT_TRUE(watcher.fromOtherThread[0]) << "written by the kept edits' own thread";
  EXPECT_FALSE(watcher.WaitForCount(2, 1500)) << "written once";
  OpenBoard(1);
  ASSERT_NE(nullptr, Form());
  EXPECT_EQ("before\r\nk", WindowText(Form()->TheText()));
}

// A browser window on a thread of its own, as browsers open one per window.
class BrowserThread {
 public:
  BrowserThread() {
    thread_ = std::thread([this] { Run(); });
    WaitUntil([this] { return ready_.load(); }, 15000);
  }
  ~BrowserThread() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  TQuillBoard *Form() const { return form_; }
  HWND Window() const { return window_; }
  void CloseView() {
    SendMessageA(window_, WM_APP + 77, 0, 0);
  }

 private:
  static LRESULT CALLBACK CloseProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR data) {
    if (msg == WM_APP + 77) {
      reinterpret_cast<testsupport::ShellBrowserHost *>(data)->CloseView();
      return 0;
    }
    return DefSubclassProc(hwnd, msg, w, l);
  }
  void Run() {
    threadId_ = GetCurrentThreadId();
    testsupport::ShellBrowserHost *host =
        testsupport::ShellBrowserHost::Create(testsupport::ShellBrowserHost::Mode::Full, "Browser thread");
    if (host) {
      TComPtr<IShellFolder> folder;
      if (CreateBoardFolder(1, IID_IShellFolder, reinterpret_cast<void **>(folder.Put())) == S_OK &&
          host->Open(folder.Get()) == S_OK) {
        form_ = dynamic_cast<TQuillBoard *>(
            reinterpret_cast<TWindow *>(GetWindowLongPtrA(host->ViewWindow(), GWLP_USERDATA)));
        window_ = host->Window();
        SetWindowSubclass(window_, &CloseProc, 1, reinterpret_cast<DWORD_PTR>(host));
      }
    }
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ready_ = true;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (host) {
      RemoveWindowSubclass(window_, &CloseProc, 1);
      host->Close();
      host->Release();
    }
  }
  std::thread thread_;
  std::atomic<bool> ready_{false};
  DWORD threadId_ = 0;
  HWND window_ = nullptr;
  TQuillBoard *form_ = nullptr;
};

std::string TextOf(HWND hwnd) {
  char text[512] = "";
  SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 3000, nullptr);
  return text;
}

TEST_F(TextBoardTest, ViewsOnTwoThreadsEachKeepTheirOwnWriteBack) {
  StartOwner(TextClips(1));
  SetCollected("start\r\n");
  TextWatcher watcher;
  OpenBoard(1);
  TQuillBoard *mine = Form();
  ASSERT_NE(nullptr, mine);
  BrowserThread browser;
  ASSERT_NE(nullptr, browser.Form());
  HWND otherMemo = browser.Form()->TheText();
  ASSERT_TRUE(WaitUntil([&] { return TextOf(otherMemo) == "start\r\n"; }, 3000));

  // A key in each, within 250 ms: neither displaces the other's write-back.
  FocusMemo(mine);
  CaretToEnd(mine);
  Type(mine, 'A', "start\r\na");
  SetForegroundWindow(browser.Window());
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == browser.Window(); }, 3000));
  SendMessageA(otherMemo, EM_SETSEL, 0, 0);
  {
    // Focus it on its own thread, then type.
    DWORD tid = GetWindowThreadProcessId(otherMemo, nullptr);
    AttachThreadInput(GetCurrentThreadId(), tid, TRUE);
    SetFocus(otherMemo);
    AttachThreadInput(GetCurrentThreadId(), tid, FALSE);
  }
  ASSERT_TRUE(TapKey('B'));
  ASSERT_TRUE(WaitUntil([&] { return TextOf(otherMemo) == "bstart\r\n"; }, 3000)) << TextOf(otherMemo);
  EXPECT_TRUE(mine->WriteBackPending());
  ASSERT_TRUE(watcher.WaitForCount(2));
  EXPECT_FALSE(watcher.WaitForCount(3, 500));
  // Both were written; the later one wins, and every memo ends with its text.
  const std::string last = watcher.texts[1];
  EXPECT_TRUE(last == "start\r\na" || last == "bstart\r\n") << last;
  EXPECT_EQ(last, Collected());
  ASSERT_TRUE(WaitUntil([&] { return TextOf(otherMemo) == last && WindowText(mine->TheText()) == last; }, 3000));

  // The other thread's view closed within 250 ms of its key: written at once, on its thread.
  SetForegroundWindow(browser.Window());
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == browser.Window(); }, 3000));
  ASSERT_TRUE(TapKey('C'));
  ASSERT_TRUE(WaitUntil([&] { return TextOf(otherMemo).find('c') != std::string::npos; }, 3000));
  const std::string typed = TextOf(otherMemo);
  browser.CloseView();
  EXPECT_EQ(typed, Collected());
}

LRESULT OwnerCount() { return SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0); }

TEST_F(TextBoardTest, WithQuilloryCopyAndCutDoNotGrowTheCollectedText) {
  testsupport::ProgramUnderTest program("textboard");
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitUntil([] { return RiverurovIsActive() != FALSE; }, 10000));
  ClearTextBuf(FALSE);
  const LRESULT base = OwnerCount();
  auto copied = [&](LRESULT n) { return WaitUntil([&] { return OwnerCount() == base + n; }, 10000); };
  ASSERT_TRUE(testsupport::SetClipboardText("collected by quillory"));
  ASSERT_TRUE(copied(1));
  ASSERT_TRUE(WaitUntil([] { return Collected() == "collected by quillory\r\n"; }, 5000)) << Collected();
  OpenBoard(1);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  ASSERT_EQ("collected by quillory\r\n", WindowText(b->TheText()));
  FocusMemo(b);
  SendMessageA(b->TheText(), EM_SETSEL, 0, 9);
  ASSERT_TRUE(Chord({VK_CONTROL, 'C'}));
  ASSERT_TRUE(copied(2));  // Quillory took the copy as a clip, and did not collect it
  WaitWrittenBack(b);
  EXPECT_EQ("collected", testsupport::GetClipboardText().value_or(""));
  EXPECT_EQ("collected by quillory\r\n", Collected());
  SendMessageA(b->TheText(), EM_SETSEL, 0, 10);
  ASSERT_TRUE(Chord({VK_CONTROL, 'X'}));
  ASSERT_TRUE(copied(3));
  WaitWrittenBack(b);
  EXPECT_EQ("collected ", testsupport::GetClipboardText().value_or(""));
  EXPECT_EQ("by quillory\r\n", Collected());
  EXPECT_EQ("by quillory\r\n", WindowText(b->TheText()));
  // Another program's copy is collected and shown.
  ASSERT_TRUE(testsupport::SetClipboardText("another copy"));
  ASSERT_TRUE(copied(4));
  ASSERT_TRUE(WaitUntil([&] { return WindowText(b->TheText()) == "by quillory\r\nanother copy\r\n"; }, 5000));
  EXPECT_EQ("by quillory\r\nanother copy\r\n", Collected());
  host_->CloseView();
  program.Stop();
}

}  // namespace
}  // namespace foldertest
