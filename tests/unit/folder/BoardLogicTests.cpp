// What the board view shows, as tables: rows of clip info records, default file names, picture
// fitting, status lines, menu states and hints.
#include <gtest/gtest.h>

#include <cstring>

#include "folder/QFBoardLogic.h"

namespace {

// The record is value-initialised and at most sizeof Text - 1 bytes are copied, so the last byte
// stays zero, Text is always terminated and longer text is cut.
TClipInfoRecord Info(const char *text, uint32_t flags, uint32_t kinds, uint32_t bricks, uint32_t textLength,
                     uint32_t total = 0) {
  TClipInfoRecord info{};
  info.Flags = flags;
  info.Kinds = kinds;
  info.BrickCount = bricks;
  info.TextLength = textLength;
  info.TotalSize = total;
  std::strncpy(info.Text, text, sizeof info.Text - 1);
  return info;
}

// Caption is the first line that is not blank, ending at \r or \n: "  \t\nindented line\rnext"
// gives "indented line". FullSize groups digits by threes with spaces, so 1234567 gives "1 234
// 567". Comments gives BrickCount as items unless the flags or the text decide it: flags with bit
// 1 give Oversized even when bit 2 is also set, flags 2 alone give Skipped, and text of nonzero
// length that is all blank gives Spaces only.
TEST(BoardLogic, RowsOfClipInfoRecords) {
  const struct {
    TClipInfoRecord info;
    const char *caption, *fullSize, *comments;
    int image;
  } cases[] = {
      {Info("Hello\r\nworld", 0, 1, 2, 12, 1234567), "Hello", "1 234 567", "2 items", 1},
      {Info("  \t\nindented line\rnext", 0, 1, 3, 20, 0), "indented line", "0", "3 items", 1},
      {Info("\r\n  \t", 0, 1, 1, 5, 999), "", "999", "Spaces only", 1},
      {Info("\r\n  \t", 1, 1, 1, 5, 1000), "", "1 000", "Oversized", 6},
      {Info("", 0, 2, 4, 0, 4294967295u), "", "4 294 967 295", "4 items", 2},
      {Info("text", 2, 1, 1, 4), "text", "0", "Skipped", 7},
      {Info("text", 3, 1, 1, 4), "text", "0", "Oversized", 7},
      {Info("pic", 0, 2 | 1, 2, 3), "pic", "0", "2 items", 3},
      {Info("rtf", 0, 8 | 1, 2, 3), "rtf", "0", "2 items", 4},
      {Info("html", 0, 16, 1, 4), "html", "0", "1 items", 4},
      {Info("snd", 0, 4 | 2 | 1, 3, 3), "snd", "0", "3 items", 5},
      {Info("", 0, 0, 0, 0), "", "0", "0 items", 0},
  };
  for (const auto &c : cases) {
    const TClipRow row = ClipRowOf(c.info);
    EXPECT_EQ(c.caption, row.Caption) << c.info.Text;
    EXPECT_EQ(c.fullSize, row.FullSize) << c.info.Text;
    EXPECT_EQ(c.comments, row.Comments) << c.info.Text;
    EXPECT_EQ(c.image, row.Image) << c.info.Text;
  }
}

// The checks run in this order. Flags bit 2 gives 7, flags bit 1 gives 6 and kinds bit 4 gives 5.
// Kinds bit 2 with any of 1, 8 or 16 gives 3 and bit 2 alone gives 2. Bits 8 or 16 give 4, bit 1
// gives 1, and anything else, 32 included, gives 0. So {3, 31} gives 7 because flags bit 2 is
// tested before bit 1.
TEST(BoardLogic, IconIndexFollowsTheRuleOrder) {
  const struct {
    uint32_t flags, kinds;
    int image;
  } cases[] = {{2, 0, 7}, {3, 31, 7}, {1, 31, 6}, {0, 4, 5}, {0, 4 | 2 | 1, 5}, {0, 2 | 1, 3},
               {0, 2 | 8, 3}, {0, 2 | 16, 3}, {0, 2, 2}, {0, 8, 4}, {0, 16 | 1, 4}, {0, 1, 1},
               {0, 0, 0}, {0, 32, 0}};
  for (const auto &c : cases) EXPECT_EQ(c.image, ClipIconIndex(c.flags, c.kinds)) << c.flags << "/" << c.kinds;
}

// Text has no terminator and TextLength lies far past the array, yet the caption takes only sizeof
// Text - 1 bytes, so it never reads beyond the record or uses its last byte.
TEST(BoardLogic, UnterminatedTextStopsAtTheRecordsLastByte) {
  TClipInfoRecord info{};
  std::memset(info.Text, 'x', sizeof info.Text);
  info.TextLength = 20000;
  const TClipRow row = ClipRowOf(info);
  EXPECT_EQ(sizeof info.Text - 1, row.Caption.size());
}

TEST(BoardLogic, KeysTellClipsApart) {
  const TClipInfoRecord a = Info("same", 0, 1, 1, 4, 10);
  TClipInfoRecord b = a;
  // Changing TotalSize alone, or the text alone, gives a different key.
  EXPECT_EQ(ClipKeyOf(a), ClipKeyOf(b));
  b.TotalSize = 11;
  EXPECT_NE(ClipKeyOf(a), ClipKeyOf(b));
  EXPECT_NE(ClipKeyOf(a), ClipKeyOf(Info("other", 0, 1, 1, 4, 10)));
}

// The index goes up by one when the stored date is today and restarts at 1 otherwise. The name
// shows it as an unsigned 32-bit number modulo 1000 in three digits. So 999 + 1 = 1000 shows as
// 000, and -5 + 1 = -4 is 4294967292 unsigned and shows as 292. Also 2147483647 + 1 wraps to
// -2147483648, which is 2147483648 unsigned and shows as 648.
TEST(BoardLogic, NextClipFileName) {
  const int march5 = DayNumber(2004, 3, 5);
  EXPECT_EQ(38051, march5);  // days since 30 December 1899
  EXPECT_EQ(0, DayNumber(1899, 12, 30));
  const struct {
    int today, storedDate, storedIndex;
    const char *name;
    int index;
  } cases[] = {
      {march5, march5, 1, "Clip-040305-002", 2},
      {march5, march5 - 1, 57, "Clip-040305-001", 1},
      {march5, 0, 0, "Clip-040305-001", 1},
      {march5, march5, 999, "Clip-040305-000", 1000},
      {march5, march5, 1000, "Clip-040305-001", 1001},
      {DayNumber(2000, 1, 1), DayNumber(2000, 1, 1), 41, "Clip-000101-042", 42},
      {DayNumber(2026, 12, 31), 0, 0, "Clip-261231-001", 1},
      {DayNumber(2024, 2, 29), DayNumber(2024, 2, 29), -5, "Clip-240229-292", -4},
      {march5, march5, 2147483647, "Clip-040305-648", -2147483647 - 1},
  };
  for (const auto &c : cases) {
    const TClipFileName next = NextClipFileName(c.today, c.storedDate, c.storedIndex);
    EXPECT_EQ(c.name, next.Name) << c.storedIndex;
    EXPECT_EQ(c.index, next.Index) << c.storedIndex;
    EXPECT_EQ(c.today, next.Date);
  }
}

// The scale is the smaller of boxW / w and boxH / h, capped at 1, and no side of a nonzero picture
// drops below 1. So 1000 x 500 in 400 x 100 scales by 0.2 to 200 x 100, and 87381 x 1 scales to
// 400 x 0.0046, which is kept at 400 x 1. A zero box width or zero source width gives 0 x 0.
TEST(BoardLogic, FitNeverEnlargesNorLosesASide) {
  const struct {
    int w, h, boxW, boxH, fitW, fitH;
  } cases[] = {
      {1000, 500, 400, 100, 200, 100}, {100, 50, 400, 100, 100, 50},  {800, 100, 400, 100, 400, 50},
      {87381, 1, 400, 100, 400, 1},    {1, 87381, 400, 100, 1, 100},  {3, 3, 2, 2, 2, 2},
      {5, 2, 400, 100, 5, 2},          {10, 10, 0, 100, 0, 0},        {0, 10, 400, 100, 0, 0},
      {401, 1, 400, 1, 400, 1},
  };
  for (const auto &c : cases) {
    const TFit fit = FitPicture(c.w, c.h, c.boxW, c.boxH);
    EXPECT_EQ(c.fitW, fit.Width) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
    EXPECT_EQ(c.fitH, fit.Height) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
  }
}

// Builds a base header that is 40 bytes, one plane, 24 bits and uncompressed, with the given
// bitmap size; each rejected case below changes one field of it.
TPreviewRecordHead Head(uint32_t kind, int w, int h, int bw, int bh, int64_t wum = 1000, int64_t hum = 1000) {
  TPreviewRecordHead head{};
  head.SourceKind = kind;
  head.SourceWidth = w;
  head.SourceHeight = h;
  head.WidthMicrons = wum;
  head.HeightMicrons = hum;
  head.Header.biSize = 40;
  head.Header.biWidth = bw;
  head.Header.biHeight = bh;
  head.Header.biPlanes = 1;
  head.Header.biBitCount = 24;
  return head;
}

TEST(BoardLogic, PreviewRecordsThatCannotBeDrawn) {
  // Kinds 8 and 14 pass. The list below rejects kind 9, a zero or negative bitmap side, a zero
  // source width, a zero HeightMicrons on kind 14 and a 512 x 512 bitmap; after it come a
  // compressed header, 8 bits per pixel and a 12-byte header.
  EXPECT_TRUE(PreviewIsValid(Head(8, 1000, 500, 200, 100)));
  EXPECT_TRUE(PreviewIsValid(Head(14, 10, 10, 400, 100)));
  TPreviewRecordHead bad[] = {Head(8, 1000, 500, 0, 100), Head(8, 1000, 500, 200, -1), Head(9, 10, 10, 10, 10),
                              Head(8, 0, 500, 200, 100), Head(14, 10, 10, 10, 10, 0, 5),
                              Head(8, 1000, 500, 512, 512)};  // 40 + 1536 * 512 does not fit
  for (const auto &h : bad) EXPECT_FALSE(PreviewIsValid(h)) << h.SourceKind << " " << h.Header.biWidth;
  TPreviewRecordHead compressed = Head(8, 10, 10, 10, 10);
  compressed.Header.biCompression = 1;
  EXPECT_FALSE(PreviewIsValid(compressed));
  TPreviewRecordHead palette = Head(8, 10, 10, 10, 10);
  palette.Header.biBitCount = 8;
  EXPECT_FALSE(PreviewIsValid(palette));
  TPreviewRecordHead shortHeader = Head(8, 10, 10, 10, 10);
  shortHeader.Header.biSize = 12;
  EXPECT_FALSE(PreviewIsValid(shortHeader));
}

TEST(BoardLogic, StatusLines) {
  const TPreviewRecordHead dib = Head(8, 1000, 500, 200, 100);
  const TPreviewRecordHead halfUp = Head(8, 8, 8, 8, 8);  // 1/8 = 12.5% -> 12, 3/8 = 37.5% -> 38
  const TPreviewRecordHead meta = Head(14, 640, 480, 300, 225, 169333, 127000);
  const TPreviewRecordHead broken = Head(8, 1000, 500, 0, 0);
  TStatusFacts active;
  active.Active = true;
  active.Count = 3;
  active.Bytes = 1234567;
  active.Rows = 3;
  active.RowSelected = true;
  active.InfoFetched = true;
  active.ScreenMm = 320;
  active.ScreenPixels = 1280;
  // Each case copies the running, selected state and changes only the fields its lambda sets.
  auto with = [&](auto change) {
    TStatusFacts f = active;
    change(f);
    return f;
  };
  // Default facts give the not-found line, and Responding false gives the not-responding line.
  // Where part0 is null, only part1 is checked. For a selected clip, flags 1 gives Size limit
  // exceeded even with kinds 2, but only once InfoFetched is set. Kinds 1 shows nothing, and a
  // picture needs its preview shown. Percent is ShownWidth over SourceWidth, so 200 of 1000 gives
  // 20%. Kind 14 reports microns as whole mm, 169333 as 169, plus the source size in points.
  const struct {
    TStatusFacts facts;
    const char *part0, *part1;
  } cases[] = {
      {TStatusFacts{}, "Data source not found, start Quillory", ""},
      {with([](TStatusFacts &f) { f.Responding = false; }), "Quillory is not responding", ""},
      {with([](TStatusFacts &f) { f.TextMode = true; f.CollectedLength = 12345; }),
       "Clips in stack: 3  (1 234 567 bytes)", "Collected text length: 12345"},
      {with([](TStatusFacts &f) { f.Rows = 0; f.Count = 0; f.Bytes = 0; }), "Clips in stack: 0  (0 bytes)",
       "Empty clipboard (clips stack)"},
      {with([](TStatusFacts &f) { f.RowSelected = false; }), "Clips in stack: 3  (1 234 567 bytes)",
       "Select clip to work with"},
      {with([](TStatusFacts &f) { f.Flags = 1; f.Kinds = 2; }), nullptr, "Size limit exceeded"},
      {with([](TStatusFacts &f) { f.Flags = 2; }), nullptr, "Error detected in clip"},
      {with([](TStatusFacts &f) { f.Flags = 1; f.InfoFetched = false; }), nullptr, ""},
      {with([](TStatusFacts &f) { f.Kinds = 1; }), nullptr, ""},
      {with([&](TStatusFacts &f) { f.Kinds = 2; f.PreviewShown = true; f.Preview = &broken; }), nullptr,
       "Invalid image"},
      {with([&](TStatusFacts &f) { f.Kinds = 2; f.PreviewShown = false; f.Preview = &dib; }), nullptr, ""},
      {with([&](TStatusFacts &f) { f.Kinds = 2; f.PreviewShown = true; f.Preview = &dib; f.ShownWidth = 200; }),
       nullptr, "Image size: 1000x500 pixels (preview 20%)"},
      {with([&](TStatusFacts &f) { f.Kinds = 3; f.PreviewShown = true; f.Preview = &halfUp; f.ShownWidth = 1; }),
       nullptr, "Image size: 8x8 pixels (preview 12%)"},
      {with([&](TStatusFacts &f) { f.Kinds = 3; f.PreviewShown = true; f.Preview = &halfUp; f.ShownWidth = 3; }),
       nullptr, "Image size: 8x8 pixels (preview 38%)"},
      // 400 px * 320 mm / 1280 px = 100 mm of 169.333 mm: 59%.
      {with([&](TStatusFacts &f) { f.Kinds = 2; f.PreviewShown = true; f.Preview = &meta; f.ShownWidth = 400; }),
       nullptr, "Image size: 169x127 mm, 640 x 480 points (preview 59%)"},
  };
  for (const auto &c : cases) {
    if (c.part0) EXPECT_EQ(c.part0, StatusPart0(c.facts));
    EXPECT_EQ(c.part1, StatusPart1(c.facts)) << (c.part0 ? c.part0 : "");
  }
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, which matches the 12% and 38%
  // above.
  EXPECT_EQ(2, RoundHalfEven(2.5));
  EXPECT_EQ(4, RoundHalfEven(3.5));
  EXPECT_EQ(3, RoundHalfEven(3.4999));
}

TEST(BoardLogic, MenuStates) {
  // Looks up one command id in the list MenuStates returns; a missing id is reported as a failure
  // and read as disabled and unchecked.
  auto state = [](const TMenuFacts &f, unsigned id) {
    for (const TMenuState &s : MenuStates(f))
      if (s.Id == id) return std::make_pair(s.Enabled, s.Checked);
    ADD_FAILURE() << "no state for " << id;
    return std::make_pair(false, false);
  };
  using P = std::pair<bool, bool>;
  TMenuFacts off;  // not running
  off.PlainText = true;
  off.AppliesPlainText = true;
  off.Profile = 2;
  off.ListVisible = true;
  off.GridLines = true;
  off.ToolbarVisible = true;
  off.PreviewVisible = true;
  // While not active, Run (403) and the view and drag items stay enabled. The checks on 300 to 302
  // follow their facts, and 102 stays unchecked because DragAsFiles is false.
  EXPECT_EQ(P(false, false), state(off, 400));
  EXPECT_EQ(P(false, false), state(off, 402));
  EXPECT_EQ(P(true, false), state(off, 403));
  EXPECT_EQ(P(false, false), state(off, 404));
  EXPECT_EQ(P(false, false), state(off, 406));
  EXPECT_EQ(P(false, false), state(off, 407));
  EXPECT_EQ(P(false, true), state(off, 408));  // the radio mark stays on a grayed item
  // 100 needs ClipUsable, which is still false here.
  EXPECT_EQ(P(false, false), state(off, 100));
  EXPECT_EQ(P(true, false), state(off, 102));
  EXPECT_EQ(P(true, true), state(off, 300));
  EXPECT_EQ(P(true, true), state(off, 301));
  EXPECT_EQ(P(true, true), state(off, 302));

  TMenuFacts paused = off;
  paused.Active = true;
  paused.Paused = true;
  paused.Profile = 1;
  paused.ClipUsable = true;
  paused.DragAsFiles = true;
  EXPECT_EQ(P(false, false), state(paused, 400));  // grayed and unchecked though plain text is on
  // 402 carries the pause check, and the profile mark moves to 407 for Profile 1; 403 stays
  // enabled while paused.
  EXPECT_EQ(P(true, true), state(paused, 402));
  EXPECT_EQ(P(true, false), state(paused, 403));
  EXPECT_EQ(P(true, false), state(paused, 404));
  EXPECT_EQ(P(true, true), state(paused, 407));
  EXPECT_EQ(P(true, false), state(paused, 406));
  EXPECT_EQ(P(true, false), state(paused, 100));
  EXPECT_EQ(P(true, true), state(paused, 102));

  TMenuFacts running = paused;
  running.Paused = false;
  running.Profile = 7;  // not a row: the mark goes on Default
  EXPECT_EQ(P(true, true), state(running, 400));
  EXPECT_EQ(P(false, false), state(running, 403));
  EXPECT_EQ(P(true, true), state(running, 406));
  // Plain text mode is enabled and checked only when running unpaused with PlainText on and
  // AppliesPlainText set.
  running.AppliesPlainText = false;
  EXPECT_EQ(P(false, false), state(running, 400));

  TMenuFacts text = running;  // the text board: no list
  text.ListVisible = false;
  text.PreviewVisible = false;
  // With ListVisible and PreviewVisible false, 300 and 302 go gray and unchecked, while the
  // toolbar item 301 and drag item 102 keep their state.
  EXPECT_EQ(P(false, false), state(text, 300));
  EXPECT_EQ(P(false, false), state(text, 302));
  EXPECT_EQ(P(true, true), state(text, 301));
  EXPECT_EQ(P(true, true), state(text, 102));
  // Twelve ids in all: 100, 102, 300 to 302, 400, 402 to 404 and 406 to 408; 101 has a hint but no
  // state.
  EXPECT_EQ(12u, MenuStates(off).size());
}

TEST(BoardLogic, Hints) {
  const struct {
    unsigned id;
    const wchar_t *hint;
  } cases[] = {
      {100, L"Save selected clip as a file"},
      {101, L"Load clip from file. Allows open many files at once."},
      {102, L"Allows drag-drop clips as files to save, not only as clipboard items to paste"},
      {300, L"Show clips list with grid"},
      {301, L"Show Clipboard Vorn toolbar"},
      {302, L"Show clip's preview panel"},
      {400, L"Plain text mode allows paste all texts exactly as plain ASCII (UNICODE) texts"},
      {402, L"Temporary off new clips watching and disable enhanced paste from keyboard"},
      {403, L"Start (continue) normal work of Quillory"},
      {404, L"Stop and unload from memory Quillory"},
      {406, L"By default Quillory tryes to handle all clips, no data formats priority to preview"},
      {407, L"Makes priority for images and requires image to add clip to stack"},
      {408, L"Makes priority for texts and requires textual content to add clip to stack"},
  };
  for (const auto &c : cases) {
    ASSERT_NE(nullptr, MenuHint(c.id, false)) << c.id;
    EXPECT_STREQ(c.hint, MenuHint(c.id, false)) << c.id;
    EXPECT_EQ(nullptr, MenuHint(c.id, true)) << c.id;  // a pop-up item with that index
  }
  // Numbers between and past the commands, such as 401 and 405, have no hint.
  for (unsigned id : {0u, 103u, 303u, 401u, 405u, 500u, 501u, 502u, 503u, 1001u})
    EXPECT_EQ(nullptr, MenuHint(id, false)) << id;
}

}  // namespace
