// The pop-up's caption and texts for every kind of clip and notes page.
#include <gtest/gtest.h>

#include "engine/ClipperClip.h"
#include "engine/ClipperSelection.h"

using namespace selection;

namespace {

// Sets only the four fields the caption and text functions read. SpacesOnly is stored as 1 or 0.
void Fill(TMultyClip &clip, uint32_t flags, uint32_t bricks, const std::string &text, bool spaces) {
  clip.Flags = flags;
  clip.BrickCount = bricks;
  clip.Text = text;
  clip.SpacesOnly = spaces ? 1 : 0;
}

// The index is shown counting from one, so index 0 of 7 reads "Clip 1 of 7". A flag replaces the
// format count; with both flags set, oversized is named.
TEST(SelectionClipCaption, CountsFromOneAndNamesTheFlags) {
  TMultyClip clip;
  Fill(clip, 0, 3, "x", false);
  EXPECT_EQ(ClipCaptionOf(clip, 0, 7), "Clip 1 of 7 (3 formats)");
  EXPECT_EQ(ClipCaptionOf(clip, 255, 256), "Clip 256 of 256 (3 formats)");
  Fill(clip, ClipFlagOversized, 0, "", true);
  EXPECT_EQ(ClipCaptionOf(clip, 1, 2), "Clip 2 of 2 (oversized)");
  Fill(clip, ClipFlagOutOfProfile, 0, "", true);
  EXPECT_EQ(ClipCaptionOf(clip, 0, 1), "Clip 1 of 1 (out of profile)");
  Fill(clip, ClipFlagOversized | ClipFlagOutOfProfile, 0, "", true);
  EXPECT_EQ(ClipCaptionOf(clip, 0, 1), "Clip 1 of 1 (oversized)");
}

// Each text starts with a bracketed kind tag. Oversized, out-of-profile and spaces-only clips get
// fixed messages, and other clips keep their text unchanged after "[Clip]".
TEST(SelectionClipText, MessagesByKindAndTheTextCutAt4096) {
  TMultyClip clip;
  Fill(clip, ClipFlagOversized, 0, "", true);
  EXPECT_EQ(ClipTextOf(clip),
            "[Error]Currently allocated on clipboard clip is too big to be stored in the clips stack. "
            "But you can paste it by Ctrl+V or other usual method.\n\nAlso you can increase size limin "
            "in options depending on computer's performance.");
  Fill(clip, ClipFlagOutOfProfile, 0, "", true);
  EXPECT_EQ(ClipTextOf(clip),
            "[Info]Currently allocated on clipboard clip do not match selected profile. It was not "
            "added to clips stack but stay on clipboard and available to paste.");
  Fill(clip, 0, 2, " \r\n\t", true);
  EXPECT_EQ(ClipTextOf(clip),
            "[Info]Textual content of this clip consists only spaces or other invisible symbols. So "
            "there is nothing to preview visualy.");
  Fill(clip, 0, 2, "hello\r\nworld", false);
  EXPECT_EQ(ClipTextOf(clip), "[Clip]hello\r\nworld");
  // 5000 characters with 'E' at index 4095, the last one kept. The result is the 6-character tag
  // plus 4096 characters, ending in E.
  std::string long_(5000, 'q');
  long_[4095] = 'E';
  Fill(clip, 0, 2, long_, false);
  const std::string shown = ClipTextOf(clip);
  EXPECT_EQ(shown.size(), 6u + 4096u);
  EXPECT_EQ(shown.back(), 'E');
}

// Page numbers count from one, and an empty title still gets its " - page" suffix.
TEST(SelectionPages, CaptionAndBlankPages) {
  EXPECT_EQ(PageCaption("Recipes", 0, 3), "Recipes - page 1 of 3");
  EXPECT_EQ(PageCaption("", 2, 3), " - page 3 of 3");
  EXPECT_EQ(PageText("soup"), "[Text]soup");
  for (const char *blank : {"", " ", "\t\r\n  \n"}) EXPECT_EQ(PageText(blank), BlankPageText) << blank;
  // Only the first 4096 characters are judged. Text after 4096 spaces still leaves the page blank.
  EXPECT_EQ(PageText(std::string(4096, ' ') + "late"), BlankPageText) << "only the shown part counts";
  EXPECT_EQ(PageText("\xA0"), "[Text]\xA0") << "a no-break space is visible text";
}

}  // namespace
