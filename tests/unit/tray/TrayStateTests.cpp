// The tray icon's picture and tip, the menu items' states and the clips menu's images, per state.
#include <gtest/gtest.h>

#include <string>

#include "app/QuillTray.h"
#include "app/QuillTrayMenu.h"
#include "pictures/intheair.h"
#include "engine/ClipperClip.h"
#include "engine/ClipperMenu.h"

namespace {

// Running describes a started program: the clips window exists and holds the given number of
// clips. All other facts keep their defaults.
TTrayFacts Running(uint32_t clips) {
  TTrayFacts f;
  f.ClipsWindowExists = true;
  f.ClipCount = clips;
  return f;
}

TEST(TrayLook, IconAndTipPerState) {
  struct Case {
    const char *name;
    TTrayFacts facts;
    bool shown;
    TTrayIconKind icon;
    const char *tip;
  };
  // Default facts have no clips window, which gives the initializing tip.
  TTrayFacts initializing;
  TTrayFacts paused = Running(3);
  // Paused together with plain text mode: the paused icon and tip win.
  paused.Paused = true;
  paused.PlainTextMode = true;
  TTrayFacts plain = Running(1);
  plain.PlainTextMode = true;
  // Profile 1 with ProfileAppliesPlainText false ignores plain text mode, so it shows the designer
  // icon and the ordinary tip.
  TTrayFacts plainDesigner = Running(1);
  plainDesigner.PlainTextMode = true;
  plainDesigner.ProfileId = 1;
  plainDesigner.ProfileAppliesPlainText = false;
  TTrayFacts coder = Running(0);
  coder.ProfileId = 2;
  TTrayFacts noTip = Running(12);
  noTip.ShowHoldShiftTip = false;
  TTrayFacts hidden = Running(2);
  // With the icon switched off the look is not shown, yet the paused copy below is shown anyway.
  hidden.ShowTrayIcon = false;
  TTrayFacts hiddenPaused = hidden;
  hiddenPaused.Paused = true;
  // Profile 7 is not a known profile and falls back to the default icon.
  TTrayFacts oddProfile = Running(0);
  oddProfile.ProfileId = 7;

  // The tip is "Plain text mode, " when plain text applies, then "N clip(s) in stack", then the
  // Shift hint unless it is switched off or the program is paused. With one clip the plain-text
  // tip would be 64 characters, so cutting it leaves two dots.
  const Case cases[] = {
      {"initializing", initializing, true, TrayIconDefault, "Quillory: now initializing..."},
      {"running", Running(5), true, TrayIconDefault, "5 clip(s) in stack, hold [Shift] for preview..."},
      {"paused", paused, true, TrayIconPaused, "Paused, 3 clip(s) in stack"},
      {"plain text", plain, true, TrayIconPlainText,
       "Plain text mode, 1 clip(s) in stack, hold [Shift] for preview.."},
      {"designer ignores plain text", plainDesigner, true, TrayIconDesigner,
       "1 clip(s) in stack, hold [Shift] for preview..."},
      {"coder", coder, true, TrayIconCoder, "0 clip(s) in stack, hold [Shift] for preview..."},
      {"tip switched off", noTip, true, TrayIconDefault, "12 clip(s) in stack"},
      {"icon off", hidden, false, TrayIconDefault, "2 clip(s) in stack, hold [Shift] for preview..."},
      {"icon off but paused", hiddenPaused, true, TrayIconPaused, "Paused, 2 clip(s) in stack"},
      {"unknown profile id", oddProfile, true, TrayIconDefault,
       "0 clip(s) in stack, hold [Shift] for preview..."},
  };
  for (const Case &c : cases) {
    const TTrayLook look = TrayLookFor(c.facts);
    EXPECT_EQ(look.Shown, c.shown) << c.name;
    EXPECT_EQ(look.Icon, c.icon) << c.name;
    EXPECT_EQ(look.Tip, c.tip) << c.name;
    // No tip may be longer than TrayTipChars.
    EXPECT_LE(look.Tip.size(), TrayTipChars) << c.name;
  }
}

TEST(TrayLook, LongestTipLosesOnlyItsLastDots) {
  // 256 clips in plain text mode make 17 + 20 + 29 = 66 characters. Cutting to 63 drops exactly
  // the three trailing dots and leaves "preview" whole.
  TTrayFacts f = Running(256);
  f.PlainTextMode = true;
  const std::string tip = TrayLookFor(f).Tip;
  EXPECT_EQ(tip.size(), 63u);
  EXPECT_EQ(tip, "Plain text mode, 256 clip(s) in stack, hold [Shift] for preview");
}

TEST(TrayMenuState, EnabledCheckedAndPresentPerState) {
  TTrayMenuFacts empty;
  TTrayMenuFacts clips;
  clips.ClipCount = 4;
  clips.PlainTextMode = true;
  // Each state starts as a copy of an earlier one, so only the fields set after it differ.
  TTrayMenuFacts paused = clips;
  paused.Paused = true;
  TTrayMenuFacts designer = clips;
  designer.ProfileId = 1;
  designer.ProfileAppliesPlainText = false;
  TTrayMenuFacts notes;
  notes.NotesCount = 3;
  notes.ClipboardHasText = true;
  TTrayMenuFacts readOnly = notes;
  readOnly.ReadOnly = true;

  struct Case {
    const char *name;
    // The facts are held by reference to the locals above, which outlive the table.
    const TTrayMenuFacts &facts;
    UINT item;
    TTrayItemState expected;
  };
  // From the cases, the expected triple reads as shown, enabled, checked: a hidden Pause or
  // Activate item has false first.
  const Case cases[] = {
      {"no clips: restore", empty, MI_ClipsToPaste, {true, false, false}},
      {"no clips: clear", empty, MI_ClearClipsStack, {true, false, false}},
      {"no clips: remove", empty, MI_RemoveLatestClip, {true, false, false}},
      {"no records: load", empty, MI_NotesToPaste, {true, false, false}},
      {"clips: restore", clips, MI_ClipsToPaste, {true, true, false}},
      {"clips: remove", clips, MI_RemoveLatestClip, {true, true, false}},
      {"clips: plain text checked", clips, MI_PlainTextOnly, {true, true, true}},
      {"clips: pause shown", clips, MI_Pause, {true, true, false}},
      {"clips: activate hidden", clips, MI_Play, {false, true, false}},
      {"paused: remove disabled", paused, MI_RemoveLatestClip, {true, false, false}},
      {"paused: clear enabled", paused, MI_ClearClipsStack, {true, true, false}},
      {"paused: plain text off", paused, MI_PlainTextOnly, {true, false, false}},
      {"paused: pause hidden", paused, MI_Pause, {false, true, false}},
      {"paused: activate shown", paused, MI_Play, {true, true, false}},
      {"designer: plain text off", designer, MI_PlainTextOnly, {true, false, false}},
      {"designer: checked", designer, MI_DesignerProfile, {true, true, true}},
      {"designer: default unchecked", designer, MI_DefaultProfile, {true, true, false}},
      {"default: checked", clips, MI_DefaultProfile, {true, true, true}},
      {"records: load", notes, MI_NotesToPaste, {true, true, false}},
      {"records: new", notes, MItemp_FixNewRecord, {true, true, false}},
      {"records: new from clipboard", notes, MItemp_NewFromClipboard, {true, true, false}},
      {"read-only: new", readOnly, MItemp_FixNewRecord, {true, false, false}},
      {"read-only: new from clipboard", readOnly, MItemp_NewFromClipboard, {true, false, false}},
      {"no clipboard text", empty, MItemp_NewFromClipboard, {true, false, false}},
  };
  for (const Case &c : cases) EXPECT_EQ(TrayItemState(c.item, c.facts), c.expected) << c.name;

  // Profile id 9 matches no profile, so the Default item is checked.
  TTrayMenuFacts coder;
  coder.ProfileId = 2;
  EXPECT_TRUE(TrayItemState(MI_CoderProfile, coder).Checked);
  coder.ProfileId = 9;
  EXPECT_TRUE(TrayItemState(MI_DefaultProfile, coder).Checked);
}

TEST(TrayMenuTable, CaptionsImagesAndOrder) {
  // nullptr entries are separator rows, and the table must hold exactly these 21 rows in this
  // order.
  const char *captions[] = {"Help", nullptr, "Load to clipboard", "CurrentNotesFile", nullptr,
                            "Restore recent clip", "Browse clipboard", nullptr, "Options",
                            "Profile", "Default", "Designer", "Programmer", nullptr,
                            "Clear clips stack", "Remove latest clip", "Paste as plain text",
                            "Pause", "Activate", nullptr, "Stop (Exit)"};
  ASSERT_EQ(TrayMenuRowCount, std::size(captions));
  for (size_t i = 0; i < TrayMenuRowCount; ++i) {
    if (captions[i])
      EXPECT_STREQ(TrayMenuRows[i].Caption, captions[i]) << i;
    else
      EXPECT_EQ(TrayMenuRows[i].Caption, nullptr) << i;
  }
  EXPECT_EQ(TrayMenuRows[0].Image, 27);
  EXPECT_EQ(TrayMenuTemplate(MItemp_BrowseRecords)->Image, 12);
  EXPECT_EQ(TrayMenuTemplate(MItemp_FixNewRecord)->Image, 31);
  EXPECT_EQ(TrayMenuTemplate(MItemp_NewFromClipboard)->Image, 3);
  EXPECT_EQ(TrayMenuTemplate(MItemp_NoteToPaste)->Image, 4);
  EXPECT_EQ(TrayMenuTemplate(MItemp_ClipToPaste)->Image, 15);
  // TrayMenuTemplate gives nullptr for MI_Help even though Help is the table's first row.
  EXPECT_EQ(TrayMenuTemplate(MI_Help), nullptr);
}

TEST(ClipsMenu, ImageRuleInOrder) {
  struct Case {
    const char *name;
    uint32_t flags, kinds;
    int expected;
  };
  // The rules are tried in order. Out of profile comes before oversized, which comes before sound.
  // Then come a picture with any text kind, a picture alone, rich text or HTML, and plain text. A
  // clip with no known kind comes last.
  const Case cases[] = {
      {"out of profile first", ClipFlagOutOfProfile | ClipFlagOversized, KindText, 39},
      {"oversized", ClipFlagOversized, KindSound | KindPicture, 38},
      {"sound", 0, KindSound | KindText | KindPicture, 36},
      {"picture with text", 0, KindPicture | KindText, 35},
      {"picture with rich text", 0, KindPicture | KindRichText, 35},
      {"picture with html", 0, KindPicture | KindHtml, 35},
      {"picture", 0, KindPicture, 34},
      {"rich text", 0, KindRichText | KindText, 33},
      {"html", 0, KindHtml, 33},
      {"text", 0, KindText, 32},
      {"nothing known", 0, 0, 37},
  };
  for (const Case &c : cases) {
    TMultyClip clip;
    clip.Flags = c.flags;
    clip.Kinds = c.kinds;
    EXPECT_EQ(ClipMenuImage(clip, TrayClipImages), c.expected) << c.name;
  }
  // The hint is "[Clip]" followed by the clip's index in decimal.
  EXPECT_EQ(ClipMenuHint(0), "[Clip]0");
  EXPECT_EQ(ClipMenuHint(255), "[Clip]255");
}

TEST(TrayHints, PlacementFlags) {
  struct Case {
    int placement, kind, expected;
  };
  // Placements 1 to 4 choose a corner for clip and text popups. Placement 0, out-of-range values
  // and PopupInfo with placement 2 all fall back to near the point. Every result here carries
  // PopupByHint.
  const Case cases[] = {
      {0, PopupClip, PopupNearPoint | PopupByHint},
      {1, PopupClip, PopupTopLeft | PopupByHint},
      {2, PopupText, PopupTopRight | PopupByHint},
      {3, PopupClip, PopupBottomLeft | PopupByHint},
      {4, PopupText, PopupBottomRight | PopupByHint},
      {2, PopupInfo, PopupNearPoint | PopupByHint},
      {5, PopupClip, PopupNearPoint | PopupByHint},
      {-1, PopupClip, PopupNearPoint | PopupByHint},
      {1000000, PopupText, PopupNearPoint | PopupByHint},
  };
  for (const Case &c : cases)
    EXPECT_EQ(HintPopupFlags(c.placement, c.kind), c.expected) << c.placement << " " << c.kind;
}

}  // namespace
