// The text boards' write-back export: the memo's text replaces the collected text and what the
// owner collected since the memo's base follows it, in one step with one notification.
#include <string>
#include <vector>

#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "tests/system/riverurov/RiverurovFixture.h"

using namespace testsupport;
using namespace rvtest;

namespace {

constexpr DWORD Capacity = CollectedCapacity;

std::string Filled(size_t n, char first) {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i % 23);
  return s;
}

std::string AllBytes() {
  std::string s;
  for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

class TextStateTest : public RiverurovTest {
 protected:
  void SetUp() override {
    RiverurovTest::SetUp();
    ASSERT_TRUE(owner.Start());
  }
  TestOwnerProcess owner;
};

TEST_F(TextStateTest, WriteBackKeepsWhatWasCollectedSinceTheBase) {
  struct Case {
    const char *name;
    std::string before;  // the collected text the memo was taken from
    std::string memo;
    // between taking and writing: what the owner collects, and whether someone replaced the text
    std::string replacedBy;
    bool replaced;
    std::vector<std::string> collected;
    std::string expected;
  };
  const std::string full = Filled(Capacity, 'a');
  const std::string longMemo = Filled(Capacity + 9, 'A');
  const std::string nearlyFull = Filled(Capacity - 100, 'A');
  const std::vector<Case> cases = {
      {"unchanged", "old\r\n", "edited", "", false, {}, "edited"},
      {"emptied", "old\r\n", "", "", false, {}, ""},
      {"appended", "old\r\n", "edited\r\n", "", false, {"one\r\n", "two\r\n"}, "edited\r\none\r\ntwo\r\n"},
      {"replaced, later writer wins", "old\r\n", "mine", "theirs", true, {"new\r\n"}, "mine"},
      {"cleared, later writer wins", "old\r\n", "mine", "", true, {}, "mine"},
      // The oldest giving way at capacity is no replacement.
      {"at capacity", full, "memo|", "", false, {"0123456789"}, "memo|0123456789"},
      {"memo past capacity", "x", longMemo, "", false, {}, longMemo.substr(9)},
      {"memo and appended past capacity", "x", nearlyFull, "", false, {Filled(300, '0')},
       (nearlyFull + Filled(300, '0')).substr(200)},
      {"bytes of every value", "x", AllBytes(), "", false, {}, AllBytes()},
  };
  TestViewer board;
  TestViewerProcess other;
  ASSERT_TRUE(other.Start());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ClearTextBuf(FALSE);
    CollectThis(c.before.c_str(), FALSE);
    TCollectedTextState base{};
    std::vector<char> taken(Capacity + 1);
    ASSERT_TRUE(GetCollectedTextState(&base, taken.data(), Capacity + 1));
    EXPECT_EQ(c.before.substr(c.before.size() > Capacity ? c.before.size() - Capacity : 0),
              std::string(taken.data()));
    EXPECT_EQ(base.Length, std::string(taken.data()).size());
    if (c.replaced) {
      ClearTextBuf(FALSE);
      CollectThis(c.replacedBy.c_str(), FALSE);
    }
    for (const std::string &text : c.collected) ASSERT_TRUE(owner.Collect(text, false));
    const int boardBefore = board.Received(WM_QL_COLLECTEDTEXTCHANGED);
    const int otherBefore = other.Received(WM_QL_COLLECTEDTEXTCHANGED);
    TCollectedTextState after{};
    ASSERT_TRUE(WriteBackCollectedText(c.memo.c_str(), &base, &after));
    const std::string now = CollectedText();
    EXPECT_EQ(c.expected.size(), now.size());
    EXPECT_TRUE(c.expected == now) << now.substr(0, 60);
    // One notification each, sent: it has arrived by now.
    EXPECT_EQ(boardBefore + 1, board.Received(WM_QL_COLLECTEDTEXTCHANGED));
    EXPECT_EQ(otherBefore + 1, other.Received(WM_QL_COLLECTEDTEXTCHANGED));
    TCollectedTextState state{};
    ASSERT_TRUE(GetCollectedTextState(&state, nullptr, 0));
    EXPECT_EQ(state.Rewrites, after.Rewrites);
    EXPECT_EQ(state.Appended, after.Appended);
    EXPECT_EQ(now.size(), after.Length);
    EXPECT_NE(base.Rewrites, after.Rewrites);
  }
  EXPECT_FALSE(Eventually([&] { return other.Received(WM_QL_COLLECTEDTEXTCHANGED) > static_cast<int>(cases.size()); },
                          300));
}

TEST_F(TextStateTest, StateFollowsCollectingAndWriteBackLeavesASkipRequest) {
  ClearTextBuf(FALSE);
  TCollectedTextState s0{}, s1{}, s2{};
  ASSERT_TRUE(GetCollectedTextState(&s0, nullptr, 0));
  EXPECT_EQ(0u, s0.Length);
  ASSERT_TRUE(owner.Collect("abc", true));
  char small[3] = "zz";
  ASSERT_TRUE(GetCollectedTextState(&s1, small, sizeof small));
  EXPECT_STREQ("ab", small);  // cut to the buffer, terminated
  EXPECT_EQ(s0.Rewrites, s1.Rewrites);
  EXPECT_EQ(s0.Appended + 3, s1.Appended);
  EXPECT_EQ(3u, s1.Length);
  // A skipped collect appends nothing.
  IgnoreNextCollectThisCall();
  ASSERT_TRUE(owner.Collect("skipped", true));
  ASSERT_TRUE(GetCollectedTextState(&s2, nullptr, 0));
  EXPECT_EQ(s1.Appended, s2.Appended);

  // A cut asks to skip the owner's collecting of the copy, then the write-back comes: the request
  // survives it (ClearTextBuf would have dropped it).
  IgnoreNextCollectThisCall();
  ASSERT_TRUE(WriteBackCollectedText("after the cut", &s2, nullptr));
  ASSERT_TRUE(owner.Collect("the cut text\r\n", true));
  EXPECT_EQ("after the cut", CollectedText());
  // No base: the text alone.
  ASSERT_TRUE(owner.Collect("more", true));
  ASSERT_TRUE(WriteBackCollectedText("alone", nullptr, nullptr));
  EXPECT_EQ("alone", CollectedText());
  ASSERT_TRUE(WriteBackCollectedText(nullptr, nullptr, nullptr));
  EXPECT_EQ("", CollectedText());
  EXPECT_EQ(0u, GetCollectedTextLength());
}

}  // namespace
