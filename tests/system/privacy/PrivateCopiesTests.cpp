// Copies other programs mark as private are neither kept nor collected by a running Quillory, and
// the engine does not overwrite them by itself; what Quillory puts back carries the mark that
// tells other clipboard tools to skip it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/registry.h"
#include "tests/system/spine/SpineFixture.h"

namespace spine {
namespace {

constexpr char PropertiesKey[] = "Software\\Tallowmere team\\Quillory\\Properties";
// Long enough for a capture (100 ms after the change) to have run had it been going to.
constexpr DWORD QuietMs = 800;

Bytes Dword(uint32_t value) { return Bytes(reinterpret_cast<const char *>(&value), sizeof value); }

bool HasFormat(UINT format) {
  const std::vector<UINT> formats = ClipboardFormats();
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

class PrivateCopiesTest : public RunningProgramTest {
 protected:
  void SetUp() override {
    RunningProgramTest::SetUp();
    if (HasFatalFailure()) return;
    viewer = std::make_unique<SpineViewer>();
    ClearTextBuf(FALSE);
    exclude = RegisterFormat("ExcludeClipboardContentFromMonitorProcessing");
    history = RegisterFormat("CanIncludeInClipboardHistory");
    ignore = RegisterFormat("Clipboard Viewer Ignore");
    cloud = RegisterFormat("CanUploadToCloudClipboard");
  }
  void TearDown() override {
    viewer.reset();
    RunningProgramTest::TearDown();
  }

  void Restart(bool skipPrivate) {
    ASSERT_TRUE(program->Stop());
    RegWriteBool(HKEY_LOCAL_MACHINE, PropertiesKey, "SkipPrivateClips", true, skipPrivate);
    ASSERT_TRUE(program->Start());
    ASSERT_TRUE(WaitUntil([&] { return (clips = ClipsWindowOf(program->ProcessId())) != nullptr; }, Patience));
    viewer = std::make_unique<SpineViewer>();
  }
  void CopyText(const std::string &text) {
    const int before = viewer->Received(WM_QL_STACKCHANGED);
    ASSERT_TRUE(SetClipboardText(text));
    ASSERT_TRUE(WaitUntil([&] { return viewer->Received(WM_QL_STACKCHANGED) > before && TopClipText() == text; },
                          Patience));
  }
  // The clipboard still holds the copy of `text` a test wrote, mark and all, after a quiet while.
  ::testing::AssertionResult StillTheCopy(const std::string &text, UINT mark) {
    Sleep(QuietMs);
    if (GetClipboardText().value_or("") != text)
      return ::testing::AssertionFailure() << "clipboard now holds \"" << GetClipboardText().value_or("") << "\"";
    if (mark && !HasFormat(mark)) return ::testing::AssertionFailure() << "the mark is gone";
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<SpineViewer> viewer;
  UINT exclude = 0, history = 0, ignore = 0, cloud = 0;
};

TEST_F(PrivateCopiesTest, MarkedCopiesAreNotKeptAndOthersAre) {
  struct Case {
    const char *name;
    std::vector<std::pair<UINT, Bytes>> marks;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"exclude, 1-byte block", {{exclude, Bytes(1, '\0')}}, false},
      {"exclude, 4-byte block", {{exclude, Dword(7)}}, false},
      {"viewer ignore", {{ignore, Bytes(1, '\0')}}, false},
      {"history 0", {{history, Dword(0)}}, false},
      {"history 1", {{history, Dword(1)}}, true},
      {"history, 2-byte block", {{history, Bytes(2, '\x01')}}, false},
      {"cloud 0 alone", {{cloud, Dword(0)}}, true},
  };
  ASSERT_NO_FATAL_FAILURE(CopyText("before"));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string text = "secret " + std::to_string(i);
    std::vector<std::pair<UINT, Bytes>> formats = {{CF_TEXT, Text0(text)}};
    formats.insert(formats.end(), cases[i].marks.begin(), cases[i].marks.end());
    const uint32_t count = Count();
    const std::string top = TopClipText();
    const std::string collected = CollectedTextThroughBridge();
    const int changes = viewer->Received(WM_QL_STACKCHANGED);
    ASSERT_TRUE(SetClipboardFormats(formats));
    if (cases[i].kept) {
      EXPECT_TRUE(WaitUntil([&] { return TopClipText() == text && Count() == count + 1; }, Patience));
      continue;
    }
    EXPECT_TRUE(StillTheCopy(text, cases[i].marks[0].first));
    EXPECT_EQ(Count(), count);
    EXPECT_EQ(TopClipText(), top);
    EXPECT_EQ(CollectedTextThroughBridge(), collected);
    EXPECT_EQ(viewer->Received(WM_QL_STACKCHANGED), changes);
  }
  // Still capturing: an ordinary copy after them all lands on top of the kept ones.
  ASSERT_NO_FATAL_FAILURE(CopyText("after"));
  EXPECT_EQ(Count(), 4u);
}

TEST_F(PrivateCopiesTest, AShownPrivateCopyIsNotOverwrittenByTheEngine) {
  ASSERT_NO_FATAL_FAILURE(CopyText("older"));
  ASSERT_NO_FATAL_FAILURE(CopyText("visible"));
  ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, Text0("password")}, {exclude, Bytes(1, '\0')}}));
  ASSERT_TRUE(StillTheCopy("password", exclude));

  const HWND main = program->MainWindow();
  PostMessageA(main, WM_QL_ONOFFPAUSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return AskOwner(clips, WM_QL_ISPAUSED) == 1; }, Patience));
  PostMessageA(main, WM_QL_ONOFFPAUSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return AskOwner(clips, WM_QL_ISPAUSED) == 0; }, Patience));
  EXPECT_TRUE(StillTheCopy("password", exclude)) << "resumed";

  PostMessageA(main, WM_QL_ONOFFPLAINTEXTMODE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return AskOwner(clips, WM_QL_PLAINTEXTMODEISON) == 1; }, Patience));
  EXPECT_TRUE(StillTheCopy("password", exclude)) << "plain text on";

  AskOwner(clips, WM_QL_DELETECLIP, 0);
  ASSERT_TRUE(WaitUntil([&] { return Count() == 1; }, Patience));
  EXPECT_TRUE(StillTheCopy("password", exclude)) << "clip 0 deleted";
  EXPECT_EQ(TopClipText(), "older");

  // Asked for explicitly, the clip goes on the clipboard.
  AskOwner(clips, WM_QL_ACTIVATECLIP, 0);
  EXPECT_TRUE(WaitUntil([&] { return GetClipboardText().value_or("") == "older"; }, Patience));
}

TEST_F(PrivateCopiesTest, RestoresCarryTheViewerIgnoreMark) {
  ASSERT_NO_FATAL_FAILURE(CopyText("first"));
  ASSERT_NO_FATAL_FAILURE(CopyText("second"));
  EXPECT_FALSE(HasFormat(ignore)) << "another program's copy is left as it was";

  AskOwner(clips, WM_QL_ACTIVATECLIP, 1);
  ASSERT_TRUE(WaitUntil([&] { return GetClipboardText().value_or("") == "first"; }, Patience));
  EXPECT_TRUE(HasFormat(ignore));
  EXPECT_EQ(Count(), 2u);

  // Emptied by another program: refilled with the top clip, marked too.
  ASSERT_TRUE(EmptyTheClipboard());
  ASSERT_TRUE(WaitUntil([&] { return GetClipboardText().value_or("") == "first"; }, Patience));
  EXPECT_TRUE(HasFormat(ignore));
  Sleep(QuietMs);
  EXPECT_EQ(Count(), 2u) << "its own restores are not captured";
}

TEST_F(PrivateCopiesTest, WithTheOptionOffMarkedCopiesAreKeptMarksAndAll) {
  ASSERT_NO_FATAL_FAILURE(Restart(false));
  const int before = viewer->Received(WM_QL_STACKCHANGED);
  ASSERT_TRUE(SetClipboardFormats({{CF_TEXT, Text0("kept anyway")}, {exclude, Bytes(1, '\0')}}));
  ASSERT_TRUE(WaitUntil([&] { return viewer->Received(WM_QL_STACKCHANGED) > before; }, Patience));
  EXPECT_EQ(TopClipText(), "kept anyway");
  EXPECT_GE(AskOwner(clips, WM_QL_FINDBRICKFORMAT, 0, exclude), 0) << "the mark is stored as a brick";
}

}  // namespace
}  // namespace spine
