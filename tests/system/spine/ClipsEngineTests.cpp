// The clips engine of a running Quillory, driven by writing the clipboard from this process and
// asking through Riverurov as a folder view does.
#include <gtest/gtest.h>

#include <vector>

#include "tests/system/spine/SpineFixture.h"

namespace spine {
namespace {

// Each byte of text becomes a two-byte little-endian UTF-16 unit by adding a zero high byte, and
// two zero bytes end it; "ab" becomes a,0,b,0,0,0, six bytes in all. Bytes above 0x7F are copied
// as they are, not converted.
std::string Wide0(const std::string &text) {
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  return wide + std::string(2, '\0');
}

// A 2 x 2 24-bit bottom-up DIB.
std::string SmallDib() {
  // Value-initialised, so every field not set below is 0. That includes biSizeImage, which BI_RGB
  // allows to be 0.
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 2;
  header.biHeight = 2;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  std::string bytes(reinterpret_cast<const char *>(&header), sizeof header);
  // Pixel data size: a row of two 24-bit pixels is 6 bytes, padded to the 4-byte boundary gives 8,
  // and two rows make 16. Every byte is the same value.
  return bytes + std::string(16, '\x7F');
}

class ClipsEngineTest : public RunningProgramTest {
 protected:
  // Stops at once if the base fixture failed fatally, so no viewer is made and nothing is cleared
  // without a running program.
  void SetUp() override {
    RunningProgramTest::SetUp();
    if (HasFatalFailure()) return;
    viewer = std::make_unique<SpineViewer>();
    ClearTextBuf(FALSE);
  }
  // Undoes SetUp in reverse order: the viewer goes before the base fixture's tear-down runs.
  void TearDown() override {
    viewer.reset();
    RunningProgramTest::TearDown();
  }

  // Writes the clipboard as another program does and waits for the capture's notification.
  void Copy(const std::vector<std::pair<UINT, Bytes>> &formats) {
    // Taking the count before writing means the wait below succeeds only on a notification that
    // this write caused, not on an earlier one.
    const int before = viewer->Received(WM_QL_STACKCHANGED);
    ASSERT_TRUE(SetClipboardFormats(formats));
    // An ASSERT inside a void helper returns only from the helper, so the calling test carries on
    // after a failed copy. The failure is still recorded.
    ASSERT_TRUE(WaitUntil([&] { return viewer->Received(WM_QL_STACKCHANGED) > before; }, Patience));
  }
  void CopyText(const std::string &text) { Copy({{CF_TEXT, Text0(text)}}); }

  // A missing record is a non-fatal failure tagged with the index. A value-initialised record is
  // returned in its place, so the caller's field checks fail instead of reading nothing.
  TClipInfoRecord Info(DWORD index) {
    auto info = ClipInfoThroughBridge(index);
    EXPECT_TRUE(info.has_value()) << index;
    return info.value_or(TClipInfoRecord{});
  }

  std::unique_ptr<SpineViewer> viewer;
};

// Two equal copies leave one clip. The collected text holds it once, each entry ending in CRLF.
TEST_F(ClipsEngineTest, SameTextTwiceKeepsOneClipAndIsCollectedOnce) {
  CopyText("twice");
  CopyText("twice");
  EXPECT_EQ(Count(), 1u);
  EXPECT_STREQ(Info(0).Text, "twice");
  EXPECT_EQ(CollectedTextThroughBridge(), "twice\r\n");
}

// Copying A again moves the existing clip to the top instead of adding a second one. The collected
// text still logs all three copies, oldest first.
TEST_F(ClipsEngineTest, CopyingABAKeepsAOnTopOnceAndCollectsItAgain) {
  CopyText("A");
  CopyText("B");
  CopyText("A");
  ASSERT_EQ(Count(), 2u);
  EXPECT_STREQ(Info(0).Text, "A");
  EXPECT_STREQ(Info(1).Text, "B");
  EXPECT_EQ(CollectedTextThroughBridge(), "A\r\nB\r\nA\r\n");
}

// A writer that keeps the clipboard open after writing must delay the capture, not lose it.
TEST_F(ClipsEngineTest, AWriterHoldingTheClipboardOpenAfterItsChangeStillHasItsCopyTaken) {
  const int before = viewer->Received(WM_QL_STACKCHANGED);
  ASSERT_TRUE(SetClipboardText("held"));
  // Reopened at once and kept well past the capture delay, as a slow program or the system's
  // clipboard synchronisation may do.
  ASSERT_TRUE(OpenClipboardRetry());
  // 600 ms is meant to outlast the capture delay. The check right after shows that no capture
  // happened while the clipboard was held.
  Sleep(600);
  EXPECT_EQ(viewer->Received(WM_QL_STACKCHANGED), before);
  CloseClipboard();
  // Closing the clipboard frees the capture, and only then may the notification arrive.
  ASSERT_TRUE(WaitUntil([&] { return viewer->Received(WM_QL_STACKCHANGED) > before; }, Patience));
  ASSERT_EQ(Count(), 1u);
  EXPECT_STREQ(Info(0).Text, "held");
}

// The two texts are the same eight characters in a different order. Both must be kept, the newest
// at index 0, and both collected in copy order.
TEST_F(ClipsEngineTest, DifferentTextsWithTheSameChecksumAreBothKeptAndCollected) {
  CopyText("ABCD1234");
  CopyText("1234ABCD");
  ASSERT_EQ(Count(), 2u);
  EXPECT_STREQ(Info(0).Text, "1234ABCD");
  EXPECT_STREQ(Info(1).Text, "ABCD1234");
  EXPECT_EQ(CollectedTextThroughBridge(), "ABCD1234\r\n1234ABCD\r\n");
}

// Copies 257 texts, i from 0 to 256, and %03d keeps each one distinct. Only "clip 000" is dropped,
// so index 0 is "clip 256" and index 255 is "clip 001".
TEST_F(ClipsEngineTest, TheStackHoldsAtMost256ClipsAndDropsTheOldest) {
  char text[32];
  for (int i = 0; i <= 256; ++i) {
    wsprintfA(text, "clip %03d", i);
    CopyText(text);
  }
  EXPECT_EQ(Count(), 256u);
  EXPECT_STREQ(Info(0).Text, "clip 256");
  EXPECT_STREQ(Info(255).Text, "clip 001");
}

// Selecting profile 1 is checked three ways: the owner reports 1, the viewer gets exactly one
// profile notification carrying 1, and ProfileId under ClipperKey reads 1.
TEST_F(ClipsEngineTest, DesignerRejectsTextAndSwitchingBackCapturesItAgain) {
  AskOwner(clips, WM_QL_SELECTPROFILE, 1);
  EXPECT_EQ(AskOwner(clips, WM_QL_GETCURRENTPROFILEID), 1);
  EXPECT_TRUE(WaitUntil([&] { return viewer->Received(WM_QL_PROFILECHANGED) == 1; }, Patience));
  EXPECT_EQ(viewer->LastWParam(WM_QL_PROFILECHANGED), 1u);
  EXPECT_EQ(ReadNumber(ClipperKey, "ProfileId"), 1u);

  // Under profile 1 the text still makes an entry, but with Flags 2, no bricks and an empty text.
  CopyText("first text");
  ASSERT_EQ(Count(), 1u);
  EXPECT_EQ(Info(0).Flags, 2u);
  EXPECT_EQ(Info(0).BrickCount, 0u);
  EXPECT_STREQ(Info(0).Text, "");

  // The next capture first removes the rejected clip.
  CopyText("second text");
  // Still a single clip: the second rejected capture replaced the first. Nothing rejected is
  // collected.
  ASSERT_EQ(Count(), 1u);
  EXPECT_EQ(Info(0).Flags, 2u);
  EXPECT_EQ(CollectedTextThroughBridge(), "");

  // Going back to profile 0 should capture the clipboard again, which still holds "second text".
  // So the wait is on a stack notification without any new copy.
  const int before = viewer->Received(WM_QL_STACKCHANGED);
  AskOwner(clips, WM_QL_SELECTPROFILE, 0);
  ASSERT_TRUE(WaitUntil([&] { return viewer->Received(WM_QL_STACKCHANGED) > before; }, Patience));
  ASSERT_EQ(Count(), 1u);
  EXPECT_EQ(Info(0).Flags, 0u);
  EXPECT_STREQ(Info(0).Text, "second text");
  EXPECT_EQ(CollectedTextThroughBridge(), "second text\r\n");
}

// 10 << 20 is 10,485,760 bytes. The clip is kept with Flags 1 but stores nothing: no bricks, total
// and memory used both 0, and the format lookup answers -1.
TEST_F(ClipsEngineTest, TenMiBItemGivesAnOversizedClipWithoutData) {
  const UINT big = RegisterFormat("Quillory Spine Big");
  Copy({{big, std::string(10 << 20, 'z')}});
  ASSERT_EQ(Count(), 1u);
  const TClipInfoRecord info = Info(0);
  EXPECT_EQ(info.Flags, 1u);
  EXPECT_EQ(info.BrickCount, 0u);
  EXPECT_EQ(info.TotalSize, 0u);
  EXPECT_EQ(AskOwner(clips, WM_QL_GETMEMORYUSED), 0);
  EXPECT_EQ(AskOwner(clips, WM_QL_FINDBRICKFORMAT, 0, big), -1);
  EXPECT_EQ(CollectedTextThroughBridge(), "");
}

TEST_F(ClipsEngineTest, PlainTextModeStripsTheClipboardUnderDefaultButNotUnderDesigner) {
  const UINT html = RegisterFormat("HTML Format");
  // The toggle is posted, not sent, so it happens later; the polls below wait for it.
  PostMessageA(program->MainWindow(), WM_QL_ONOFFPLAINTEXTMODE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return AskOwner(clips, WM_QL_PLAINTEXTMODEISON) == 1; }, Patience));
  EXPECT_TRUE(WaitUntil([&] { return viewer->Received(WM_QL_PLAINTEXTCHANGED) == 1; }, Patience));
  EXPECT_EQ(ReadNumber(ClipperKey, "PlainTextMode"), 1u);

  // Writes text, HTML and a DIB together, to see which of them survive the stripping.
  Copy({{CF_TEXT, Text0("bold words")}, {html, "Version:0.9 <b>bold words</b>"}, {CF_DIB, SmallDib()}});
  // Every format is stored...
  EXPECT_GE(AskOwner(clips, WM_QL_FINDBRICKFORMAT, 0, html), 0);
  EXPECT_GE(AskOwner(clips, WM_QL_FINDBRICKFORMAT, 0, CF_DIB), 0);
  // ...but only the text formats are left on the clipboard.
  EXPECT_TRUE(WaitUntil([&] { return !GetClipboardFormat(html).has_value(); }, Patience));
  EXPECT_EQ(GetClipboardText(), "bold words");
  EXPECT_TRUE(GetClipboardFormat(CF_UNICODETEXT).has_value());
  EXPECT_FALSE(GetClipboardFormat(CF_DIB).has_value());

  // Switches to profile 1, under which the same kind of copy must leave the clipboard as written.
  AskOwner(clips, WM_QL_SELECTPROFILE, 1);
  Copy({{CF_TEXT, Text0("designer words")}, {html, "<i>designer</i>"}, {CF_DIB, SmallDib()}});
  EXPECT_EQ(Info(0).Flags, 0u);
  // Give a restore every chance to happen: the clipboard must stay as it was written.
  WaitUntil([&] { return !GetClipboardFormat(html).has_value(); }, 500);
  EXPECT_EQ(GetClipboardFormat(html), std::optional<Bytes>("<i>designer</i>"));
  EXPECT_TRUE(GetClipboardFormat(CF_DIB).has_value());
}

TEST_F(ClipsEngineTest, AnEmptiedClipboardIsRefilledWithTheTopClip) {
  CopyText("keep me");
  // The tick count is read before emptying, so the elapsed check below measures from the emptying
  // itself.
  const DWORD start = GetTickCount();
  ASSERT_TRUE(EmptyTheClipboard());
  EXPECT_TRUE(WaitUntil([] { return GetClipboardText() == std::optional<std::string>("keep me"); },
                        Patience, 5));
  // The refill may come no sooner than 100 ms after the clipboard was emptied.
  EXPECT_GE(GetTickCount() - start, 100u);
  // Refilling from the top clip must not be captured as a new clip.
  EXPECT_EQ(Count(), 1u);
}

// A 20000-character text keeps only 12287 characters in the record. TextLength instead equals the
// CF_TEXT brick size, which counts the terminating zero too: 20000 + 1 = 20001.
TEST_F(ClipsEngineTest, LongTextIsCutInTheRecordAndItsLengthIsTheBrickSize) {
  const std::string text(20000, 'L');
  CopyText(text);
  const TClipInfoRecord info = Info(0);
  EXPECT_EQ(strlen(info.Text), 12287u);
  const LRESULT textBrick = AskOwner(clips, WM_QL_FINDBRICKFORMAT, 0, CF_TEXT);
  ASSERT_GE(textBrick, 0);
  EXPECT_EQ(info.TextLength, static_cast<uint32_t>(AskOwner(clips, WM_QL_GETBRICKSIZE, 0, textBrick)));
  EXPECT_GE(info.TextLength, 20001u);
}

TEST_F(ClipsEngineTest, TextUnicodeAndHtmlMakeKinds17AndEveryBrickReadsBack) {
  const UINT html = RegisterFormat("HTML Format");
  const std::string htmlBytes = "Version:0.9\r\n<p>three formats</p>";
  Copy({{CF_TEXT, Text0("three formats")}, {CF_UNICODETEXT, Wide0("three formats")}, {html, htmlBytes}});
  const TClipInfoRecord info = Info(0);
  EXPECT_EQ(info.Kinds, 17u);
  EXPECT_EQ(info.Flags, 0u);
  // At least three, because the system can add formats synthesised from the ones written.
  EXPECT_GE(info.BrickCount, 3u);

  const LRESULT htmlBrick = AskOwner(clips, WM_QL_FINDBRICKFORMAT, 0, html);
  ASSERT_GE(htmlBrick, 0);
  // The stored size may be larger than the written bytes, so only the written prefix is compared.
  const DWORD size = GetBrickSize(0, static_cast<DWORD>(htmlBrick));
  ASSERT_GE(size, htmlBytes.size());
  std::string data(size, '\0');
  ASSERT_TRUE(GetBrickData(0, static_cast<DWORD>(htmlBrick), size, data.data()));
  EXPECT_EQ(data.substr(0, htmlBytes.size()), htmlBytes);
}

TEST_F(ClipsEngineTest, BigBricksReadBackWholeInTurnAndAfterTheirClipIsReplaced) {
  // Bricks this big are read by mapping them; the view kept from one read must never answer
  // for another brick, even one of the same size in the same place.
  const UINT format = RegisterFormat("Quillory test big brick");
  // Byte i is i*7 + (i >> 12) + seed*13, cut to a char, so buffers differ by seed and along their
  // length. With seed 1, byte 0 is 13 and byte 1 is 20.
  auto pattern = [](uint32_t seed, uint32_t size) {
    Bytes bytes(size, '\0');
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 12) + seed * 13);
    return bytes;
  };
  // True only when the clip has a brick of the format, its size equals want's size exactly, the
  // read succeeds and every byte matches.
  auto brickOf = [&](DWORD clip, const Bytes &want) {
    Bytes got(want.size(), '\0');
    const LRESULT brick = AskOwner(clips, WM_QL_FINDBRICKFORMAT, clip, format);
    const bool read = brick >= 0 && GetBrickSize(clip, static_cast<DWORD>(brick)) == want.size() &&
                      GetBrickData(clip, static_cast<DWORD>(brick), static_cast<DWORD>(got.size()), got.data());
    return read && got == want;
  };
  // older is 2 MiB + 5 = 2,097,157 bytes and newer is 3 MiB + 11 = 3,145,739 bytes, so the two
  // bricks differ in size as well as content.
  const Bytes older = pattern(1, (2u << 20) + 5), newer = pattern(2, (3u << 20) + 11);
  // Each with a text of its own: bricks of a private format alone do not tell clips apart.
  Copy({{CF_TEXT, Text0("older")}, {format, older}});
  Copy({{CF_TEXT, Text0("newer")}, {format, newer}});
  ASSERT_EQ(Count(), 2u);
  // Two rounds, so the second round's reads happen after the earlier reads of the other brick.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(brickOf(0, newer)) << round;
    EXPECT_TRUE(brickOf(1, older)) << round;
  }
  ASSERT_TRUE(brickOf(0, newer));
  // Deleting the top clip and copying one of exactly newer's size gives the new brick the chance
  // to land where the old one was.
  AskOwner(clips, WM_QL_DELETECLIP, 0);
  const Bytes third = pattern(3, static_cast<uint32_t>(newer.size()));
  Copy({{CF_TEXT, Text0("third")}, {format, third}});
  EXPECT_TRUE(brickOf(0, third));
  EXPECT_TRUE(brickOf(1, older));
  const LRESULT brick = AskOwner(clips, WM_QL_FINDBRICKFORMAT, 0, format);
  ASSERT_GE(brick, 0);
  // Filled with 0x11 first, so the check that follows can see that a failed oversized read zeroed
  // the buffer.
  Bytes tooMany(third.size() + 1, '\x11');
  EXPECT_FALSE(GetBrickData(0, static_cast<DWORD>(brick), static_cast<DWORD>(tooMany.size()), tooMany.data()));
  EXPECT_EQ(tooMany, Bytes(tooMany.size(), '\0'));
}

TEST_F(ClipsEngineTest, DeletingTheTopClipRestoresTheNextUnlessPaused) {
  CopyText("older");
  CopyText("newer");
  int before = viewer->Received(WM_QL_STACKCHANGED);
  // Deleting the top clip shrinks the stack, sends a stack notification and puts "older" back on
  // the clipboard.
  AskOwner(clips, WM_QL_DELETECLIP, 0);
  EXPECT_EQ(Count(), 1u);
  EXPECT_GT(viewer->Received(WM_QL_STACKCHANGED), before);
  EXPECT_TRUE(WaitUntil([] { return GetClipboardText() == std::optional<std::string>("older"); }, Patience));

  CopyText("third");
  // Pausing is posted, and the poll waits until the owner reports it paused.
  PostMessageA(program->MainWindow(), WM_QL_ONOFFPAUSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return AskOwner(clips, WM_QL_ISPAUSED) == 1; }, Patience));
  AskOwner(clips, WM_QL_DELETECLIP, 0);
  EXPECT_EQ(Count(), 1u);
  // The result is ignored on purpose. It waits up to 300 ms for a restore that must not happen
  // while paused.
  WaitUntil([] { return GetClipboardText() != std::optional<std::string>("third"); }, 300);
  EXPECT_EQ(GetClipboardText(), "third");

  // Invalid indices change nothing.
  before = viewer->Received(WM_QL_STACKCHANGED);
  // Index 1 is past the end when only one clip is left.
  AskOwner(clips, WM_QL_DELETECLIP, 1);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(viewer->Received(WM_QL_STACKCHANGED), before);
}

}  // namespace
}  // namespace spine
