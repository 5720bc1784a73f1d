// The collected text: notifications, its bound, and skipping the owner's collecting of text that
// a viewer has just copied itself.
#include <string>
#include <vector>

#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "tests/system/riverurov/RiverurovFixture.h"

using namespace testsupport;
using namespace rvtest;

namespace {

constexpr DWORD Capacity = CollectedCapacity;

class CollectedTextTest : public RiverurovTest {
 protected:
  void SetUp() override {
    RiverurovTest::SetUp();
    ASSERT_TRUE(owner.Start());
  }
  // What a text board does after an edit: the whole memo replaces the collected text.
  static void WriteBack(const std::string &memo) {
    ClearTextBuf(FALSE);
    CollectThis(memo.c_str(), TRUE);
  }
  TestOwnerProcess owner;
};

TEST_F(CollectedTextTest, WriteBackGivesEachViewerExactlyOneNotification) {
  TestViewer board;
  TestViewerProcess other;
  ASSERT_TRUE(other.Start("--fetch-1328"));
  ASSERT_TRUE(owner.Collect("first\r\n", true));
  EXPECT_EQ(board.Received(WM_QL_COLLECTEDTEXTCHANGED), 1);

  WriteBack("my whole memo");
  // Sent, so it has arrived by now; anything more would come at once as well.
  EXPECT_EQ(board.Received(WM_QL_COLLECTEDTEXTCHANGED), 2);
  EXPECT_FALSE(Eventually([&] { return board.Received(WM_QL_COLLECTEDTEXTCHANGED) > 2; }, 300));
  EXPECT_EQ(other.Received(WM_QL_COLLECTEDTEXTCHANGED), 2);
  EXPECT_EQ(other.Ask(TestViewerTextLength), 13);
  EXPECT_EQ(CollectedText(), "my whole memo");

  // An empty memo is written back too, and answered the same way.
  WriteBack("");
  EXPECT_EQ(board.Received(WM_QL_COLLECTEDTEXTCHANGED), 3);
  EXPECT_EQ(GetCollectedTextLength(), 0u);
  ClearTextBuf(TRUE);
  EXPECT_EQ(board.Received(WM_QL_COLLECTEDTEXTCHANGED), 4);
  CollectThis("quiet", FALSE);
  EXPECT_EQ(board.Received(WM_QL_COLLECTEDTEXTCHANGED), 4);
  EXPECT_EQ(CollectedText(), "quiet");
}

TEST_F(CollectedTextTest, OwnersCollectingOfACopiedTextIsSkippedOnce) {
  TestViewer board;
  ASSERT_TRUE(owner.Collect("before\r\n", true));
  IgnoreNextCollectThisCall();
  ASSERT_TRUE(owner.Collect("copied from the board\r\n", true));
  EXPECT_EQ(CollectedText(), "before\r\n");
  EXPECT_EQ(board.Received(WM_QL_COLLECTEDTEXTCHANGED), 1);
  ASSERT_TRUE(owner.Collect("after\r\n", true));
  EXPECT_EQ(CollectedText(), "before\r\nafter\r\n");
  EXPECT_EQ(board.Received(WM_QL_COLLECTEDTEXTCHANGED), 2);
}

TEST_F(CollectedTextTest, SkipRequestLapsesAfterAboutASecond) {
  IgnoreNextCollectThisCall();
  Sleep(1500);  // the owner never collected the copy (it was paused, say)
  ASSERT_TRUE(owner.Collect("later copy\r\n", true));
  EXPECT_EQ(CollectedText(), "later copy\r\n");
}

TEST_F(CollectedTextTest, BoardsWriteBackIsNeverSwallowedWhileTheOwnerIsPaused) {
  TestViewer board;
  EXPECT_EQ(owner.Ask(TestOwnerSetPaused, 1), 1);
  ASSERT_TRUE(owner.Collect("kept\r\n", false));
  // The board copies; the paused owner collects nothing; the board writes its memo back.
  IgnoreNextCollectThisCall();
  WriteBack("kept\r\nedited");
  EXPECT_EQ(CollectedText(), "kept\r\nedited");
  EXPECT_EQ(board.Received(WM_QL_COLLECTEDTEXTCHANGED), 1);
  // Nor is the owner's next text, once it runs again.
  EXPECT_EQ(owner.Ask(TestOwnerSetPaused, 0), 1);
  ASSERT_TRUE(owner.Collect("\r\nnew", true));
  EXPECT_EQ(CollectedText(), "kept\r\nedited\r\nnew");
}

TEST_F(CollectedTextTest, SameTextCopiedTwiceLeavesNoStaleSkip) {
  ASSERT_TRUE(owner.Collect("x\r\n", false));
  IgnoreNextCollectThisCall();
  ASSERT_TRUE(owner.Collect("x\r\n", false));  // the first copy: skipped
  IgnoreNextCollectThisCall();                  // the same text again: the owner drops duplicates
  WriteBack("x\r\nmemo");
  EXPECT_EQ(CollectedText(), "x\r\nmemo");
  ASSERT_TRUE(owner.Collect("y\r\n", false));
  EXPECT_EQ(CollectedText(), "x\r\nmemoy\r\n");

  // Without a write-back in between the request still lapses.
  IgnoreNextCollectThisCall();
  Sleep(1500);
  ASSERT_TRUE(owner.Collect("z\r\n", false));
  EXPECT_EQ(CollectedText(), "x\r\nmemoy\r\nz\r\n");
}

TEST_F(CollectedTextTest, FullTextGivesWayAtTheOldEnd) {
  std::string big(Capacity, 'a');
  big[0] = 'S';
  CollectThis(big.c_str(), FALSE);
  EXPECT_EQ(GetCollectedTextLength(), Capacity);
  ASSERT_TRUE(owner.Collect("xyz", false));
  std::string text = CollectedText();
  ASSERT_EQ(text.size(), Capacity);
  EXPECT_EQ(text.substr(Capacity - 3), "xyz");
  EXPECT_EQ(text.find('S'), std::string::npos);

  // A board reads it whole into 131072 bytes, and a smaller buffer gets the start, terminated.
  char small[8];
  EXPECT_EQ(GetCollectedText(small, sizeof small), 7u);
  EXPECT_STREQ(small, "aaaaaaa");
  EXPECT_EQ(GetCollectedText(nullptr, 100), 0u);

  // One text longer than the whole bound keeps its newest part.
  std::string huge(Capacity + 500, 'b');
  huge += "end";
  ClearTextBuf(FALSE);
  CollectThis(huge.c_str(), FALSE);
  text = CollectedText();
  ASSERT_EQ(text.size(), Capacity);
  EXPECT_EQ(text.substr(Capacity - 3), "end");
}

}  // namespace
