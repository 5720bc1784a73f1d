// TClipperWnd inside the test process: a real window in the clipboard viewer chain of the prefix,
// driven through its operations and its owner requests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "engine/ClipperWnd.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/TestPaths.h"

using namespace testsupport;

namespace {

// Timeout passed to WaitUntil wherever a capture or clipboard change must arrive; the 400 waits
// further down are the opposite case, a bounded delay that gives an unwanted change the chance to
// show.
constexpr DWORD Wait = 10000;

// Answers the program's message boxes from another thread and remembers what they asked.
class MessageBoxAnswerer {
 public:
  // thread_ is declared last, so answer_, stop_, seen_ and text_ are already initialised when the
  // thread starts running Run().
  explicit MessageBoxAnswerer(int answer) : answer_(answer), thread_([this] { Run(); }) {}
  // Setting stop_ ends the poll loop after its current Sleep, and join waits for it, so Seen()
  // must be read inside the scope before the object is destroyed.
  ~MessageBoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  int Seen() const { return seen_; }
  std::string LastText() const { return text_; }

 private:
  // Polls for a dialog with the class "#32770" and the program's caption, reads its text from the
  // control with id 0xFFFF, and answers it by posting a button click with the chosen id.
  void Run() {
    while (!stop_) {
      if (HWND box = FindWindowA("#32770", "Quillory Vorn")) {
        char text[512] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        text_ = text;
        ++seen_;
        // Posting rather than sending returns at once, so the poller never blocks on the thread
        // that shows the box.
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED), 0);
        // Waits for the box to close so that one box adds exactly one to seen_ instead of being
        // found again on the next pass.
        WaitUntil([&] { return !IsWindow(box); }, 5000);
      }
      Sleep(20);
    }
  }
  int answer_;
  std::atomic<bool> stop_{false};
  std::atomic<int> seen_{0};
  std::string text_;
  std::thread thread_;
};

// Each test starts with a clean registry, clipper::Paused and clipper::PlainTextMode reset, an
// empty clipboard, a fresh temporary program directory and a newly created window.
class ClipperWndTest : public CleanRegistryTest {
 protected:
  void SetUp() override {
    CleanRegistryTest::SetUp();
    // These are namespace-level globals, so a test that pauses or turns on plain text mode would
    // otherwise carry that state into the next test.
    clipper::Paused = false;
    clipper::PlainTextMode = false;
    // Emptied before Create, so the stack starts with no clips, which the first test relies on
    // when it clears an empty stack.
    ASSERT_TRUE(EmptyTheClipboard());
    programDir = MakeTempDir("clipper");
    ASSERT_TRUE(wnd.Create(programDir));
  }
  void TearDown() override {
    // The window is destroyed before the directory it was created with is removed.
    wnd.DestroyWnd();
    RemoveTree(programDir);
    CleanRegistryTest::TearDown();
  }

  // Copies text as another program would and waits until it is the top clip.
  void Copy(const std::string &text) {
    // An ASSERT inside a helper only returns from the helper, so callers wrap Copy in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(SetClipboardText(text));
    ASSERT_TRUE(WaitUntil([&] { return wnd.Count() > 0 && wnd.Clip(0)->Text == text; }, Wait))
        << text;
  }

  std::string programDir;
  TClipperWnd wnd;
};

TEST_F(ClipperWndTest, ClearingAnEmptyStackAsksNothingAndAFullOneAsksFirst) {
  {
    MessageBoxAnswerer answerer(IDYES);
    wnd.ClearStack(false);
    EXPECT_EQ(answerer.Seen(), 0);
  }
  ASSERT_NO_FATAL_FAILURE(Copy("one"));
  ASSERT_NO_FATAL_FAILURE(Copy("two"));
  {
    MessageBoxAnswerer answerer(IDNO);
    wnd.ClearStack(false);
    EXPECT_EQ(answerer.Seen(), 1);
    EXPECT_EQ(answerer.LastText(), "Delete all items from clips stack?");
    EXPECT_EQ(wnd.Count(), 2u);
  }
  {
    MessageBoxAnswerer answerer(IDYES);
    wnd.ClearStack(false);
    EXPECT_EQ(answerer.Seen(), 1);
    EXPECT_EQ(wnd.Count(), 0u);
    EXPECT_TRUE(ClipboardFormats().empty());
  }
}

// While paused, "copied while paused" never became a clip, so RemoveLatest keeps both clips and
// puts "second" back on the clipboard. After Resume the count drops from 2 to 1, not from 3 to 2,
// so the "second" already on the clipboard was not captured again.
TEST_F(ClipperWndTest, RemoveLatestWhilePausedKeepsTheStackAndRestoresTheTop) {
  ASSERT_NO_FATAL_FAILURE(Copy("first"));
  ASSERT_NO_FATAL_FAILURE(Copy("second"));
  wnd.Pause();
  ASSERT_TRUE(SetClipboardText("copied while paused"));
  wnd.RemoveLatest();
  EXPECT_EQ(wnd.Count(), 2u);
  EXPECT_EQ(GetClipboardText(), "second");

  wnd.Resume();
  wnd.RemoveLatest();
  EXPECT_EQ(wnd.Count(), 1u);
  EXPECT_EQ(wnd.Clip(0)->Text, "first");
  EXPECT_EQ(GetClipboardText(), "first");
}

TEST_F(ClipperWndTest, PausedEngineCapturesNothingAndResumeCapturesTheLiveClipboard) {
  ASSERT_NO_FATAL_FAILURE(Copy("before"));
  wnd.Pause();
  ASSERT_TRUE(SetClipboardText("during"));
  // Nothing is scheduled while paused; give a capture every chance to happen.
  WaitUntil([&] { return wnd.Count() != 1; }, 400);
  EXPECT_EQ(wnd.Count(), 1u);
  wnd.Resume();
  // Checked without waiting, so Resume captures the live clipboard before it returns.
  EXPECT_EQ(wnd.Count(), 2u);
  EXPECT_EQ(wnd.Clip(0)->Text, "during");
}

TEST_F(ClipperWndTest, ACopyLandingWhileTheRefillOfAnEmptiedClipboardWaitsIsKept) {
  ASSERT_NO_FATAL_FAILURE(Copy("old"));
  ASSERT_TRUE(EmptyTheClipboard());
  // The capture finds the clipboard empty and schedules the refill with the top clip ...
  wnd.CaptureNow();
  // ... but another program copies before the refill runs: its copy must win.
  ASSERT_TRUE(SetClipboardText("new"));
  // The new copy must arrive as a second clip. The 400 wait then gives the refill that is still
  // pending the chance to overwrite it with "old".
  ASSERT_TRUE(WaitUntil([&] { return wnd.Count() == 2; }, Wait));
  EXPECT_EQ(wnd.Clip(0)->Text, "new");
  WaitUntil([&] { return GetClipboardText() != "new"; }, 400);
  EXPECT_EQ(GetClipboardText(), "new");
}

TEST_F(ClipperWndTest, ActivatingAnOlderClipMovesItToTheTopWithoutACapture) {
  ASSERT_NO_FATAL_FAILURE(Copy("a"));
  ASSERT_NO_FATAL_FAILURE(Copy("b"));
  ASSERT_NO_FATAL_FAILURE(Copy("c"));
  // The stack is c,b,a, so index 2 is "a". Moving it to the top gives a,c,b and resets
  // SelectedClip to 0. SendMessage is synchronous, so the checks see the finished activation.
  SendMessageA(wnd.Handle(), WM_QL_ACTIVATECLIP, 2, 0);
  EXPECT_EQ(GetClipboardText(), "a");
  EXPECT_EQ(wnd.Clip(0)->Text, "a");
  EXPECT_EQ(wnd.Clip(1)->Text, "c");
  EXPECT_EQ(wnd.Clip(2)->Text, "b");
  EXPECT_EQ(wnd.SelectedClip, 0u);
  // Our own write is not captured as a new clip.
  WaitUntil([&] { return wnd.Count() != 3; }, 400);
  EXPECT_EQ(wnd.Count(), 3u);
}

// Another program holding the clipboard delays an activation, it does not drop it.
TEST_F(ClipperWndTest, AnActivationWhileTheClipboardIsHeldLandsOnceItIsFree) {
  ASSERT_NO_FATAL_FAILURE(Copy("older"));
  ASSERT_NO_FATAL_FAILURE(Copy("newer"));
  std::atomic<bool> held{false}, release{false};
  // Keeps the clipboard open on another thread until release is set, so the engine cannot write to
  // it.
  std::thread holder([&] {
    if (!OpenClipboardRetry()) return;
    held = true;
    while (!release) Sleep(10);
    CloseClipboard();
  });
  ASSERT_TRUE(WaitUntil([&] { return held.load(); }, Wait));
  SendMessageA(wnd.Handle(), WM_QL_ACTIVATECLIP, 1, 0);
  // The stack is reordered at once, although the clipboard write has to wait until the holder
  // closes the clipboard.
  EXPECT_EQ(wnd.Clip(0)->Text, "older");
  EXPECT_EQ(wnd.Count(), 2u);
  release = true;
  holder.join();
  EXPECT_TRUE(WaitUntil([&] { return GetClipboardText() == "older"; }, Wait)) << GetClipboardText().value_or("");
  // Put back by the engine itself: not captured as a new clip.
  WaitUntil([&] { return wnd.Count() != 2; }, 400);
  EXPECT_EQ(wnd.Count(), 2u);
}

TEST_F(ClipperWndTest, SimpleRequestsAnswerFromTheStack) {
  ASSERT_NO_FATAL_FAILURE(Copy("hello"));
  const HWND h = wnd.Handle();
  EXPECT_EQ(SendMessageA(h, WM_QL_GETCLIPSCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageA(h, WM_QL_GETMEMORYUSED, 0, 0), static_cast<LRESULT>(wnd.Clip(0)->TotalSize));
  EXPECT_EQ(SendMessageA(h, WM_QL_ISPAUSED, 0, 0), 0);
  EXPECT_EQ(SendMessageA(h, WM_QL_PLAINTEXTMODEISON, 0, 0), 0);
  EXPECT_EQ(SendMessageA(h, WM_QL_GETCURRENTPROFILEID, 0, 0), 0);
  const LRESULT textIndex = SendMessageA(h, WM_QL_FINDBRICKFORMAT, 0, CF_TEXT);
  ASSERT_GE(textIndex, 0);
  EXPECT_EQ(SendMessageA(h, WM_QL_GETBRICKFORMAT, 0, textIndex), CF_TEXT);
  // Six bytes: "hello" plus its terminating zero.
  EXPECT_EQ(SendMessageA(h, WM_QL_GETBRICKSIZE, 0, textIndex), 6);
  // With wParam 1 this names a clip index, and one clip exists, so there is no such clip and the
  // answer is 0.
  EXPECT_EQ(SendMessageA(h, WM_QL_GETBRICKSIZE, 1, textIndex), 0);
  EXPECT_EQ(SendMessageA(h, WM_QL_GETBRICKFORMAT, 0, 99), 0);
  EXPECT_EQ(SendMessageA(h, WM_QL_FINDBRICKFORMAT, 0, CF_DIB), -1);
  EXPECT_EQ(SendMessageA(h, WM_QL_FINDBRICKFORMAT, 1, CF_TEXT), -1);
  SendMessageA(h, WM_QL_SELECTPROFILE, 7, 0);
  EXPECT_EQ(SendMessageA(h, WM_QL_GETCURRENTPROFILEID, 0, 0), 0);
}

TEST_F(ClipperWndTest, BrickDataIsCopiedOnlyForRangesInsideTheBrick) {
  auto *buffer = static_cast<uint8_t *>(GetBrickDataBufPtr());
  ASSERT_NE(buffer, nullptr);
  ASSERT_NO_FATAL_FAILURE(Copy("0123456789ABCDE"));  // 16 bytes with the zero
  const HWND h = wnd.Handle();
  const LRESULT textIndex = SendMessageA(h, WM_QL_FINDBRICKFORMAT, 0, CF_TEXT);
  ASSERT_GE(textIndex, 0);
  // The text brick of clip 0 is selected here; WM_QL_GETBRICKDATA then takes the offset in wParam
  // and the byte count in lParam.
  SendMessageA(h, WM_QL_SEEKBRICK, 0, textIndex);

  struct Case {
    uint32_t offset;
    uint32_t count;
    bool copies;
  } cases[] = {
      {0, 16, true},   {4, 4, true},         {15, 1, true},
      {0, 17, false},  {1, 16, false},       {16, 1, false},
      {0, 0, false},   {0xFFFFFFF8u, 16, false},  // offset + count wraps around to 8
      {4, 0xFFFFFFFFu, false},
  };
  for (const auto &c : cases) {
    // Refilled before every request, so an unchanged first byte proves that nothing was copied.
    memset(buffer, 0x5A, 32);
    SendMessageA(h, WM_QL_GETBRICKDATA, c.offset, c.count);
    if (c.copies) {
      EXPECT_EQ(memcmp(buffer, "0123456789ABCDE" + c.offset, c.count), 0) << c.offset << "+" << c.count;
    } else {
      EXPECT_EQ(buffer[0], 0x5A) << c.offset << "+" << c.count;
    }
  }

  // An invalid seek copies nothing either.
  SendMessageA(h, WM_QL_SEEKBRICK, 5, 0);
  memset(buffer, 0x5A, 32);
  SendMessageA(h, WM_QL_GETBRICKDATA, 0, 4);
  EXPECT_EQ(buffer[0], 0x5A);
}

TEST_F(ClipperWndTest, ClipInfoIsWrittenOnlyForAValidIndex) {
  auto *record = static_cast<TClipInfoRecord *>(GetClipInfoBufPtr());
  ASSERT_NE(record, nullptr);
  ASSERT_NO_FATAL_FAILURE(Copy(" \r\n "));
  memset(record, 0x33, sizeof *record);
  // The record was filled with 0x33 first, so an untouched first byte shows that the request wrote
  // nothing.
  SendMessageA(wnd.Handle(), WM_QL_GETCLIPINFO, 1, 0);  // equal to Count
  EXPECT_EQ(reinterpret_cast<uint8_t *>(record)[0], 0x33);

  SendMessageA(wnd.Handle(), WM_QL_GETCLIPINFO, 0, 0);
  EXPECT_EQ(record->Flags, 0u);
  EXPECT_EQ(record->Kinds, 1u);
  EXPECT_EQ(record->SpacesOnly, 1);
  EXPECT_EQ(record->TextLength, 4u);
  EXPECT_EQ(record->BrickCount, wnd.Clip(0)->BrickCount);
  EXPECT_STREQ(record->Text, " \r\n ");
  // The byte at ClipInfoTextLastByte is zero, so the text is terminated at the end of the record.
  EXPECT_EQ(reinterpret_cast<uint8_t *>(record)[ClipInfoTextLastByte], 0);
}

TEST(ClipInfoRecord, LongTextFillsTheRecordUpToItsLastTextByte) {
  TMultyClip clip;
  const std::string text(20000, 'w');
  // The size passed includes the terminating zero (20001), which is what TextLength is expected to
  // report.
  AddBrick(clip, CF_TEXT, nullptr, nullptr, text.c_str(), static_cast<uint32_t>(text.size() + 1));
  auto record = std::make_unique<TClipInfoRecord>();
  // Prefilled with 0x77, so strlen only stops at 12287 if the code wrote a terminating zero there.
  memset(record.get(), 0x77, sizeof *record);
  FillClipInfoRecord(clip, *record);
  EXPECT_EQ(strlen(record->Text), 12287u);
  EXPECT_EQ(record->TextLength, 20001u);
  EXPECT_EQ(reinterpret_cast<uint8_t *>(record.get())[ClipInfoTextLastByte], 0);
}

}  // namespace
