// Slot rotation of the clips stack: records are reused, never reallocated.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/ClipperStack.h"

namespace {

// Stores the text together with its terminating zero as a single CF_TEXT brick, so "bb" takes 3
// bytes.
void Fill(TMultyClip &clip, const std::string &text) {
  const std::string bytes(text.c_str(), text.size() + 1);
  AddBrick(clip, CF_TEXT, nullptr, nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string Texts(const TClipsStack &stack) {
  std::string all;
  // Joins the texts from the top down, so pushing a, b, c reads "c,b,a".
  for (uint32_t i = 0; i < stack.Count(); ++i) all += stack.Clip(i)->Text + (i + 1 < stack.Count() ? "," : "");
  return all;
}

TClipsStack &Push(TClipsStack &stack, const std::string &text) {
  // PushClip returns the record that is now on top, whether new or reused, and Fill fills it in
  // place.
  Fill(stack.PushClip(), text);
  return stack;
}

TEST(ClipsStack, PushPutsTheNewClipOnTopAndShiftsTheOthersDown) {
  TClipsStack stack;
  EXPECT_EQ(stack.Count(), 0u);
  EXPECT_EQ(stack.Top(), nullptr);
  Push(stack, "a");
  Push(stack, "b");
  Push(stack, "c");
  EXPECT_EQ(Texts(stack), "c,b,a");
  EXPECT_EQ(stack.Clip(3), nullptr);
}

TEST(ClipsStack, At256TheOldestRecordIsResetAndReusedAsTheTop) {
  TClipsStack stack;
  std::set<TMultyClip *> records;
  for (int i = 0; i < 256; ++i) {
    Push(stack, "clip" + std::to_string(i));
    records.insert(stack.Top());
  }
  ASSERT_EQ(stack.Count(), 256u);
  EXPECT_EQ(records.size(), 256u);
  TMultyClip *oldest = stack.Clip(255);
  EXPECT_EQ(oldest->Text, "clip0");

  // At 256 clips the record that held "clip0" is emptied and returned as the new top; the count
  // stays 256 and "clip1" becomes the oldest.
  TMultyClip &fresh = stack.PushClip();
  EXPECT_EQ(&fresh, oldest);
  EXPECT_EQ(fresh.BrickCount, 0u);
  EXPECT_TRUE(fresh.Text.empty());
  Fill(fresh, "clip256");
  EXPECT_EQ(stack.Count(), 256u);
  EXPECT_EQ(stack.Clip(0)->Text, "clip256");
  EXPECT_EQ(stack.Clip(1)->Text, "clip255");
  EXPECT_EQ(stack.Clip(255)->Text, "clip1");
  // The new top is one of the 256 records already seen, so no record was allocated.
  EXPECT_EQ(records.count(stack.Top()), 1u);
}

TEST(ClipsStack, DeleteClosesTheGapAndKeepsTheRecordForReuse) {
  struct Case {
    uint32_t index;
    std::string after;
  } cases[] = {{0, "c,b,a"}, {2, "d,c,a"}, {3, "d,c,b"}, {4, "d,c,b,a"}, {0xFFFFFFFF, "d,c,b,a"}};
  for (const auto &c : cases) {
    TClipsStack stack;
    for (const char *t : {"a", "b", "c", "d"}) Push(stack, t);
    // The pointer is taken before the delete, because after it the same index names a different
    // clip.
    TMultyClip *deleted = c.index < 4 ? stack.Clip(c.index) : nullptr;
    stack.DeleteClip(c.index);
    EXPECT_EQ(Texts(stack), c.after) << c.index;
    if (deleted) {
      EXPECT_EQ(deleted->BrickCount, 0u);
      // The next push reuses it.
      EXPECT_EQ(&stack.PushClip(), deleted);
    }
  }
}

TEST(ClipsStack, DropDuplicateDeletesOnlyTheNearestEqualClip) {
  TClipsStack stack;
  for (const char *t : {"x", "a", "y", "a", "a"}) Push(stack, t);  // a,a,y,a,x
  // From the stack a,a,y,a,x, only the a at index 1 is removed, the nearest one that matches the
  // top; the next call removes the a that has moved to index 2.
  EXPECT_TRUE(stack.DropDuplicateOf(0));
  EXPECT_EQ(Texts(stack), "a,y,a,x");
  EXPECT_TRUE(stack.DropDuplicateOf(0));
  EXPECT_EQ(Texts(stack), "a,y,x");
  EXPECT_FALSE(stack.DropDuplicateOf(0));
  EXPECT_FALSE(stack.DropDuplicateOf(2));  // nothing follows the last clip
  EXPECT_FALSE(stack.DropDuplicateOf(7));
}

TEST(ClipsStack, EqualChecksumsOfDifferentDataAreNotDuplicates) {
  TClipsStack stack;
  Push(stack, "ABCD1234");
  Push(stack, "1234ABCD");
  // These two texts are chosen so that their checksums match, which is asserted, so the duplicate
  // test has to compare the data itself.
  ASSERT_EQ(stack.Clip(0)->Checksum, stack.Clip(1)->Checksum);
  EXPECT_FALSE(stack.DropDuplicateOf(0));
  EXPECT_EQ(Texts(stack), "1234ABCD,ABCD1234");
}

TEST(ClipsStack, DropRejectedRemovesOversizedAndOutOfProfileClips) {
  TClipsStack stack;
  Push(stack, "a");
  stack.PushClip().Flags = ClipFlagOversized;
  Push(stack, "b");
  stack.PushClip().Flags = ClipFlagOutOfProfile;
  stack.PushClip().Flags = ClipFlagOutOfProfile;
  // Returns true when at least one flagged record was removed and false once none remain.
  EXPECT_TRUE(stack.DropRejected());
  EXPECT_EQ(Texts(stack), "b,a");
  EXPECT_FALSE(stack.DropRejected());
}

TEST(ClipsStack, MoveToTopAndMemoryUsed) {
  TClipsStack stack;
  for (const char *t : {"a", "bb", "ccc"}) Push(stack, t);
  // Nine bytes: each text plus its terminating zero.
  EXPECT_EQ(stack.MemoryUsed(), 2u + 3u + 4u);
  // From ccc,bb,a, index 2 ("a") moves to the top; the out-of-range index 9 is ignored.
  stack.MoveToTop(2);
  EXPECT_EQ(Texts(stack), "a,ccc,bb");
  stack.MoveToTop(9);
  EXPECT_EQ(Texts(stack), "a,ccc,bb");
  stack.Clear();
  EXPECT_EQ(stack.Count(), 0u);
  EXPECT_EQ(stack.MemoryUsed(), 0u);
}

}  // namespace
