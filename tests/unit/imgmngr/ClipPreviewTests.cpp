// Previews of clips on the stack, built through the clip model's bricks.
#include <gtest/gtest.h>

#include <vector>

#include "engine/imgmngr_clips.h"
#include "tests/support/SampleImages.h"

namespace {

// Fills every pixel's blue, green and red bytes with the same value, giving a uniform grey w x h
// 24-bit DIB for the preview to scale.
std::vector<uint8_t> Dib24(int w, int h) {
  return testsupport::MakeDib24(w, h, [](int, int, uint8_t *bgr) { bgr[0] = bgr[1] = bgr[2] = 0x60; });
}

// The text brick is added before the bitmap, so the preview has to find the CF_DIB brick among the
// clip's bricks rather than take the first one. SourceKind 8 is the value of CF_DIB.
TEST(ClipPreview, BuiltFromTheClipsBitmapBrick) {
  TClipsStack stack;
  TMultyClip &clip = stack.PushClip();
  const auto dib = Dib24(800, 600);
  ASSERT_TRUE(AddBrick(clip, CF_TEXT, nullptr, nullptr, "caption", 8));
  ASSERT_TRUE(AddBrick(clip, CF_DIB, nullptr, nullptr, dib.data(), static_cast<uint32_t>(dib.size())));
  ComputeKinds(clip);
  TPreviewFacts facts;
  // In Box mode 800 x 600 scales to 250 wide; 600 * 250 / 800 = 187.5, which rounds half to even
  // as 188. The popup percent is 250 / 800 = 31.25%, shown as 31.
  SurfacePtr preview = BuildPreview(stack, 0, TPreviewMode::Box, &facts, RGB(224, 240, 240));
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->Width, 250);
  EXPECT_EQ(preview->Height, 188);
  EXPECT_EQ(facts.SourceKind, 8u);
  EXPECT_EQ(PreviewPopupText(facts, *preview), "[Clip]Actual size: 800 x 600 px\nPreview: 31%");
  // The stack holds one clip, so index 1 is one past the end and yields no surface.
  EXPECT_EQ(BuildPreview(stack, 1, TPreviewMode::Box, &facts, 0), nullptr);  // index = Count
}

TEST(ClipPreview, TextOnlyOrCutBitmapGivesNothing) {
  TClipsStack stack;
  TMultyClip &text = stack.PushClip();
  ASSERT_TRUE(AddBrick(text, CF_TEXT, nullptr, nullptr, "words", 6));
  EXPECT_EQ(BuildPreview(stack, 0, TPreviewMode::Box, nullptr, 0), nullptr);
  TMultyClip &cut = stack.PushClip();
  auto dib = Dib24(64, 64);
  // Halving the byte count leaves the header still claiming 64 rows, so the brick holds fewer
  // pixel bytes than the header describes.
  dib.resize(dib.size() / 2);  // a brick shorter than its header says
  ASSERT_TRUE(AddBrick(cut, CF_DIB, nullptr, nullptr, dib.data(), static_cast<uint32_t>(dib.size())));
  // Either clip gives null here: the text-only clip has no bitmap brick, and the cut DIB claims
  // more pixel bytes than it holds.
  EXPECT_EQ(BuildPreview(stack, 0, TPreviewMode::Box, nullptr, 0), nullptr);
}

}  // namespace
